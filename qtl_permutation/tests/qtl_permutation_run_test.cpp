// qtl_permutation end to end: console listings, re-asked answers, reproducible maxima and the
// generator's restart rules, and a strong QTL against its permutation maxima.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "permutation_file.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "qtl_test_families.h"
#include "run_program.h"
#include "text_files.h"
#include "weighted_regression.h"

namespace {

const std::string fixtures = FIXTURE_DIR;
const std::string prompts =
    " Input file name (.maploc),max 12 characters\n"
    " Input trait file name (.qua),max 12 characters\n";

// Four individuals, one of them without a value: far too few for the seven coefficients.
const char* tiny_maploc =
    "    4      2\r\n"
    "m1                              0.00  1112  1111 1 0 1 0\r\n"
    "m2                             10.00  1112  1111 1 0 1 9\r\n";
const char* tiny_qua = "1\r\nT1\r\n1 10.5\r\n2 11.0\r\n3 9.75\r\n4 -99\r\n";

std::string tiny_dir() {
    const std::string dir = make_temp_dir("qtl_permutation");
    write_file(dir + "/tiny.maploc", tiny_maploc);
    write_file(dir + "/tiny.qua", tiny_qua);
    return dir;
}

std::string family_dir() {
    const std::string dir = make_temp_dir("qtl_permutation");
    copy_file(fixtures + "/family.maploc", dir);
    copy_file(fixtures + "/family.qua", dir);
    return dir;
}

// The maxima listed after "lod".
std::vector<double> maxima_of(const std::string& out) {
    std::vector<double> maxima;
    const std::size_t at = out.find(" lod\n");
    if (at == std::string::npos) return maxima;
    std::istringstream rest(out.substr(at + 5));
    for (double v; rest >> v;) maxima.push_back(v);
    return maxima;
}

TEST(qtl_permutation_run, no_permutations_lists_lod_alone) {
    const std::string dir = tiny_dir();
    run_result r = run_program(SUITE_BIN_DIR, "qtl_permutation", dir, "tiny\ntiny\n1\n0\n5\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, prompts +
                         " Which trait for permutation test?\n"
                         " How many permutations (maximum 500)?\n"
                         " Input seed between 0 and 2147483646\n"
                         " lod\n");
    // no maxima, so no threshold
    EXPECT_EQ(read_file(dir + "/tiny_tiny_1.perm"),
              "trait\t1\tT1\r\npermutations\t0\r\nseed\t5\r\n"
              "threshold\t90\tNA\r\nthreshold\t95\tNA\r\nthreshold\t99\tNA\r\n");
}

// The results file holds the maxima of the console listing (there rounded to two decimals) and,
// from them, the thresholds: with 20 maxima the 18th, 19th and 20th smallest.
TEST(qtl_permutation_run, results_file_holds_the_maxima_and_their_thresholds) {
    const std::string dir = family_dir();
    run_result r = run_program(SUITE_BIN_DIR, "qtl_permutation", dir, "family\nfamily\n1\n20\n77\n",
                               {"OMP_NUM_THREADS=2"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<double> listed = maxima_of(r.out);
    ASSERT_EQ(listed.size(), 20u);
    EXPECT_FALSE(file_exists(dir + "/family_family_1.perm.incomplete"));

    permutation_results file;
    std::string why;
    ASSERT_TRUE(parse_permutation_file(read_file(dir + "/family_family_1.perm"), file, why)) << why;
    EXPECT_EQ(file.trait, 1);
    EXPECT_EQ(file.trait_name, "T1");
    EXPECT_EQ(file.seed, 77);
    ASSERT_EQ(file.maxima.size(), 20u);
    for (std::size_t j = 0; j < 20; ++j) EXPECT_NEAR(file.maxima[j], listed[j], 0.005 + 1e-9) << "permutation " << j + 1;
    std::vector<double> sorted = file.maxima;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(file.thresholds[0], sorted[17]);
    EXPECT_EQ(file.thresholds[1], sorted[18]);
    EXPECT_EQ(file.thresholds[2], sorted[19]);
}

// Answers outside their ranges are refused with the range and asked again; a trait with too few
// values gives every permutation a maximum of 0.
TEST(qtl_permutation_run, answers_out_of_range_and_too_few_values) {
    run_result r = run_program(SUITE_BIN_DIR, "qtl_permutation", tiny_dir(),
                               "tiny\ntiny\n2\n1\n501\n-1\n2\n-5\n2147483647\n0\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, prompts +
                         " Which trait for permutation test?\n"
                         " Trait number must be from 1 to 1\n"
                         " Which trait for permutation test?\n"
                         " How many permutations (maximum 500)?\n"
                         " Number of permutations must be from 0 to 500\n"
                         " How many permutations (maximum 500)?\n"
                         " Number of permutations must be from 0 to 500\n"
                         " How many permutations (maximum 500)?\n"
                         " Input seed between 0 and 2147483646\n"
                         " Seed must be from 0 to 2147483646\n"
                         " Input seed between 0 and 2147483646\n"
                         " Seed must be from 0 to 2147483646\n"
                         " Input seed between 0 and 2147483646\n"
                         " permutation            1\n"
                         " permutation            2\n"
                         " lod\n"
                         "    0.00\n"
                         "    0.00\n");
}

TEST(qtl_permutation_run, end_of_console_input_stops) {
    run_result r = run_program(SUITE_BIN_DIR, "qtl_permutation", tiny_dir(), "tiny\ntiny\n1\n");
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("severe (24): end-of-file during read, unit 5"), std::string::npos) << r.err;
}

// The same seed gives the same listing, whatever the number of threads; seed 0 acts as
// 2147483562 and 2147483563 as 1; another seed gives other maxima.
TEST(qtl_permutation_run, seeds_reproduce_and_follow_the_restart_rules) {
    const std::string dir = family_dir();
    auto run = [&](const std::string& seed, const char* threads) {
        run_result r = run_program(SUITE_BIN_DIR, "qtl_permutation", dir, "family\nfamily\n1\n12\n" + seed + "\n",
                                   {std::string("OMP_NUM_THREADS=") + threads});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        return r.out;
    };
    const std::string first = run("0", "2");
    EXPECT_EQ(maxima_of(first).size(), 12u);
    EXPECT_NE(first.find(" permutation           12\n lod\n"), std::string::npos);
    EXPECT_EQ(run("0", "1"), first);
    EXPECT_EQ(run("2147483562", "2"), first);
    EXPECT_EQ(run("2147483563", "2"), run("1", "2"));
    EXPECT_NE(maxima_of(run("1", "2")), maxima_of(first));
}

// The listing of three permutations with seed 17, against an independent computation: the
// shuffle redone from the generator's recurrence, and at every position the weighted fit solved
// by its normal equations with the genotype probabilities of the ".rc5" file, the maximum taken
// at the highest QTL log-likelihood. family_miss.qua is family.qua with T1 missing (-99) for
// individuals 3, 10, 50 and 78, so the missing values move with the permutation.
TEST(qtl_permutation_run, listing_matches_an_independent_computation) {
    struct listing_case {
        const char* trait_file;
        const char* maxima;
    };
    const listing_case cases[] = {{"family.qua", "    1.15\n    0.77\n    2.02\n"},
                                  {"family_miss.qua", "    1.34\n    0.72\n    2.16\n"}};
    for (const listing_case& c : cases) {
        const std::string dir = make_temp_dir("qtl_permutation");
        copy_file(fixtures + "/family.maploc", dir);
        copy_file(fixtures + "/" + c.trait_file, dir);
        const std::string stem = std::string(c.trait_file).substr(0, std::string(c.trait_file).size() - 4);
        run_result r = run_program(SUITE_BIN_DIR, "qtl_permutation", dir, "family\n" + stem + "\n1\n3\n17\n",
                                   {"OMP_NUM_THREADS=2"});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, prompts +
                             " Which trait for permutation test?\n"
                             " How many permutations (maximum 500)?\n"
                             " Input seed between 0 and 2147483646\n"
                             " permutation            1\n"
                             " permutation            2\n"
                             " permutation            3\n"
                             " lod\n" +
                             c.maxima)
            << c.trait_file;
    }
}

// T1 has a strong QTL (100 individuals, 12 markers over 60 cM): the maxima of its permutations
// stay far below the maximum LOD of the data as they are.
TEST(qtl_permutation_run, strong_qtl_stands_far_above_permutation_maxima) {
    const std::string dir = family_dir();
    run_result r = run_program(SUITE_BIN_DIR, "qtl_permutation", dir, "family\nfamily\n1\n40\n20240\n",
                               {"OMP_NUM_THREADS=2"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<double> maxima = maxima_of(r.out);
    ASSERT_EQ(maxima.size(), 40u);

    const complete_family family = read_complete_family(dir);
    regression_workspace work;
    const double observed = max_lod_over_positions(family.model.grid, family.model.tables, family.t1.data(), work);

    EXPECT_GT(observed, 10.0);
    for (double m : maxima) {
        EXPECT_GE(m, 0.0);
        EXPECT_LT(m, observed / 2) << "observed " << observed;
    }
}

}  // namespace
