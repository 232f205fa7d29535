// qtl_allele_pair end to end: the dialogue's re-asking and the report of the chosen pair.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

namespace {

// Trait 3 and allele 9 are out of range and asked again; 5 chosen twice is refused twice; the
// pair 5 then 1 keeps the order chosen: label H5+H1, term H5 first.
TEST(qtl_allele_pair_run, pair_in_the_order_chosen) {
    const std::string dir = make_temp_dir("qtl_allele_pair");
    copy_file(std::string(FIXTURE_DIR) + "/../../../qtl_models/tests/fixtures/two_traits.qmm", dir);
    run_result r = run_program(SUITE_BIN_DIR, "qtl_allele_pair", dir, "two_traits\n3\n2\n0\n5\n9\n5\n5\n1\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              " Input file name (.qmm),max 12 characters\n"
              "           1 Yield               \n"
              "           2 Height              \n"
              " Which trait for simple model?\n"
              " Trait number must be from 1 to 2\n"
              " Which trait for simple model?\n"
              " Choose first allele (1-8)\n"
              " Allele number must be from 1 to 8\n"
              " Choose first allele (1-8)\n"
              " Choose second allele (1-8)\n"
              " Allele number must be from 1 to 8\n"
              " Choose second allele (1-8)\n"
              " Second allele must be different from first\n"
              " Choose second allele (1-8)\n"
              " Second allele must be different from first\n"
              " Choose second allele (1-8)\n");
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/two_traitsqmm_add.out")),
              read_file(std::string(FIXTURE_DIR) + "/two_traits_qmm_add.out.expected"));
}

}  // namespace
