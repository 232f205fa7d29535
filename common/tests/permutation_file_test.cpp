// Permutation results file: thresholds from the sorted maxima, the rows written, reading back
// and refusing what is not such a file.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "file_fixture.h"
#include "permutation_file.h"

namespace {

// The k-th smallest of n maxima, k = ceil(percent n / 100), worked out by hand on shuffled
// values 1..n (so the threshold is k itself).
TEST(permutation_threshold, kth_smallest_of_the_sorted_maxima) {
    struct threshold_case {
        int n;
        int percent;
        double want;
    };
    const threshold_case cases[] = {
        {1, 95, 1},   {2, 95, 2},    {19, 95, 19},  {20, 95, 19},  {20, 90, 18},  {20, 99, 20}, {21, 95, 20},
        {100, 95, 95}, {100, 90, 90}, {100, 99, 99}, {101, 99, 100}, {500, 95, 475}, {500, 99, 495}};
    for (const threshold_case& c : cases) {
        std::vector<double> maxima;
        for (int v = c.n; v >= 1; v -= 2) maxima.push_back(v);          // n, n-2, ... then the rest
        for (int v = (c.n % 2 == 0) ? 1 : 2; v <= c.n; v += 2) maxima.push_back(v);
        EXPECT_EQ(permutation_threshold(maxima, c.percent), c.want) << c.n << " maxima at " << c.percent << "%";
    }
    EXPECT_TRUE(std::isnan(permutation_threshold({}, 95)));
}

TEST(permutation_file, rows_written_and_read_back) {
    permutation_results r{.trait = 2, .trait_name = "tuber weight", .seed = 1001, .maxima = {1.5, 0.25, 3.125}};
    for (std::size_t l = 0; l < threshold_levels.size(); ++l)
        r.thresholds[l] = permutation_threshold(r.maxima, threshold_levels[l]);
    output_fixture f = open_text_output("a_b_2.perm");
    write_permutation_file(f.out, r);
    const std::string text = finish_output(f);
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
