// Permutation results file: the rows written, reading back (thresholds left out taken from the
// maxima) and refusing what is not such a file.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "permutation_file.h"
#include "run_program.h"

namespace {

TEST(permutation_file, rows_written_and_read_back) {
    permutation_results r{.trait = 2, .trait_name = "tuber weight", .seed = 1001, .maxima = {1.5, 0.25, 3.125}};
    for (std::size_t l = 0; l < threshold_levels.size(); ++l)
        r.thresholds[l] = permutation_threshold(r.maxima, threshold_levels[l]);
    const std::string path = make_temp_dir("permutation_file") + "/a_b_2.perm";
    out_file* out = open_output(7, path);
    write_permutation_file(out, r);
    close_output(out);
    const std::string text = read_file(path);
    // three maxima: every level takes the third smallest, 3.125
    EXPECT_EQ(text,
              "trait\t2\ttuber weight\r\n"
              "permutations\t3\r\n"
              "seed\t1001\r\n"
              "threshold\t90\t3.1250\r\n"
              "threshold\t95\t3.1250\r\n"
              "threshold\t99\t3.1250\r\n"
              "maximum\t1\t1.5000\r\n"
              "maximum\t2\t0.2500\r\n"
              "maximum\t3\t3.1250\r\n");

    permutation_results back;
    std::string why;
    ASSERT_TRUE(parse_permutation_file(text, back, why)) << why;
    EXPECT_EQ(back.trait, 2);
    EXPECT_EQ(back.trait_name, "tuber weight");
    EXPECT_EQ(back.seed, 1001);
    EXPECT_EQ(back.maxima, r.maxima);
    EXPECT_EQ(back.thresholds[1], 3.125);
}

TEST(permutation_file, no_permutations_and_missing_thresholds) {
    permutation_results r;
    std::string why;
    ASSERT_TRUE(parse_permutation_file("trait\t1\tT1\npermutations\t0\nseed\t5\nthreshold\t95\tNA\n", r, why)) << why;
    EXPECT_TRUE(r.maxima.empty());
    EXPECT_TRUE(std::isnan(r.thresholds[1]));
    // thresholds left out are taken from the maxima by the same rule
    ASSERT_TRUE(parse_permutation_file("trait\t1\tT1\npermutations\t4\nmaximum\t1\t4\nmaximum\t2\t1\n"
                                       "maximum\t3\t3\nmaximum\t4\t2\n",
                                       r, why))
        << why;
    EXPECT_EQ(r.thresholds[0], 4.0);
    EXPECT_EQ(r.thresholds[2], 4.0);
}

TEST(permutation_file, other_text_is_refused_with_a_reason) {
    const char* bad[] = {
        "",                                                              // nothing
        " lod\n    1.20\n",                                               // a console listing
        "trait\t1\tT1\npermutations\t2\nmaximum\t1\t0.5\n",               // fewer maxima than promised
        "trait\t1\tT1\npermutations\t2\nmaximum\t1\t0.5\nmaximum\t3\t0.7\n",  // a maximum out of order
        "trait\t1\tT1\npermutations\t1\nmaximum\t1\t0.5x\n",              // not a number
    };
    for (const char* text : bad) {
        permutation_results r;
        std::string why;
        EXPECT_FALSE(parse_permutation_file(text, r, why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

}  // namespace
