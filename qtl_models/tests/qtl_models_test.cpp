// qtl_models end to end (whole report files and console listings) and its ranking rules.
#include <gtest/gtest.h>

#include <string>

#include "model_fit.h"
#include "model_ranking.h"
#include "run_program.h"

namespace {

const std::string fixtures = FIXTURE_DIR;

struct model_run {
    run_result result;
    std::string report;
};

model_run run_models(const std::string& stem, const std::string& answers) {
    const std::string dir = make_temp_dir("qtl_models");
    copy_file(fixtures + "/" + stem + ".qmm", dir);
    model_run run{run_program(SUITE_BIN_DIR, "qtl_models", dir, answers, {}), ""};
    if (file_exists(dir + "/" + stem + "qmm.out")) run.report = crlf_to_lf(read_file(dir + "/" + stem + "qmm.out"));
    return run;
}

// Two traits of the standard genotype table: both analysed in one run, "y" between them
// (written to the report as a blank and y) and "Y" ending the run.
TEST(qtl_models_run, two_traits_in_one_run) {
    model_run run = run_models("two_traits", "two_traits\n1\ny\n2\nY\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    EXPECT_EQ(run.result.out,
              " Input file name (.qmm),max 12 characters\n"
              "           1 Yield               \n"
              "           2 Height              \n"
              " Which trait for simple model?\n"
              " Analyse another trait (y/n)?\n"
              " Which trait for simple model?\n"
              " Analyse another trait (y/n)?\n");
    EXPECT_EQ(run.report, read_file(fixtures + "/two_traits_qmm.out.expected"));
}

// A genotype table of another kind in which homologue 5 stands where homologue 1 does, so that
// many models share their columns: exact SIC ties ranked by the selection sort (S16 before V56,
// FS25 after F12), aliased columns (FS15_1, M8), and two records listing homologues out of
// their usual positions ("2 1 7 5" carries neither 1 nor 5).
TEST(qtl_models_run, exact_ties_aliased_terms_and_positional_homologues) {
    model_run run = run_models("ties", "ties\n1\nn\n");
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    EXPECT_EQ(run.report, read_file(fixtures + "/ties_qmm.out.expected"));
}

// A trait number outside 1 to nt is refused with the allowed range and asked again; the end of
// console input then stops the run with the end-of-file message.
TEST(qtl_models_run, trait_out_of_range_then_end_of_input) {
    model_run run = run_models("two_traits", "two_traits\n0\n3\n");
    EXPECT_NE(run.result.exit_code, 0);
    EXPECT_EQ(run.result.out,
              " Input file name (.qmm),max 12 characters\n"
              "           1 Yield               \n"
              "           2 Height              \n"
              " Which trait for simple model?\n"
              " Trait number must be from 1 to 2\n"
              " Which trait for simple model?\n"
              " Trait number must be from 1 to 2\n"
              " Which trait for simple model?\n");
    EXPECT_NE(run.result.err.find("severe (24): end-of-file during read, unit 5"), std::string::npos)
        << run.result.err;
}

TEST(model_ranking, selection_sort_order_of_ties) {
    struct ranking_case {
        std::vector<double> sic;
        std::vector<int> order;
    };
    const ranking_case cases[] = {
        {{3, 3, 1}, {2, 1, 0}},              // the swap moves the first 3 behind the second
        {{2, 2, 1, 2}, {2, 1, 0, 3}},        // the first 2 is swapped to position 2, behind the second
        {{5, 4, 3, 2}, {3, 2, 1, 0}},
        {{2, 2, 2}, {0, 1, 2}},
    };
    for (const ranking_case& c : cases) {
        std::vector<int> order(c.sic.size());
        rank_by_sic(c.sic.data(), static_cast<int>(c.sic.size()), order.data());
        EXPECT_EQ(order, c.order);
    }
}

TEST(model_fit, sic_penalties_are_the_single_precision_constants) {
    EXPECT_EQ(sic_penalty(2), 7.1670379638671875);
    EXPECT_EQ(sic_penalty(3), 10.750556945800781);
    EXPECT_EQ(sic_penalty(7), 25.084632873535156);
}

}  // namespace
