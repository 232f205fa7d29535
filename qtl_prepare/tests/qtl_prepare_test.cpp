// qtl_prepare end to end: the check report, the mapped-genotype file and the console, whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_program.h"

namespace {

std::string fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// Family of 3 individuals, 5 scored markers (m2 twice, one name longer than 20 characters) and a
// map of 5 markers: ab matches with the phases of its dosages; m2 takes its first occurrence;
// m3 has the digit 3 in its P1 phase; zz is not scored; the long name is cut to 20 characters
// by the map and so matches nothing; positions 5.0 and 2000 (implied decimals: 20.00) in the map.
TEST(qtl_prepare, report_mapped_genotypes_and_console) {
    std::string dir = make_temp_dir("qtl_prepare");
    for (const char* f : {"ex.SNPloc", "ex.map", "tr.qua"}) copy_file(fixture(f), dir);
    run_result r = run_program(SUITE_BIN_DIR, "qtl_prepare", dir, "ex\ntr\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;

    EXPECT_EQ(r.out,
              " Input file name (.loc),max 12 characters\n"
              " Input trait file name (.qua),max 12 characters\n"
              " The trait file holds 4 individuals; only the first 3 are read\n"
              "   0.00000000000000                1\n"
              "   5.00000000000000                2\n"
              "   12.5000000000000                1\n"
              "   20.0000000000000                2\n"
              "   33.3300000000000                1\n");

    const std::string ab = pad("ab", 30), m2 = pad("m2", 30), m3 = pad("m3", 30), zz = pad("zz", 30),
                      lg = pad("longmarkername_beyon", 30);
    const std::string blank7 = "       ";
    // the check report says first that the trait file holds more individuals than are read
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/ex_trmapjoin.out")),
              " The trait file holds 4 individuals; only the first 3 are read\n" + pad("T1", 30) + "  " + pad("Trait two", 30) + "\n"
              "  10.500 -99.000\n"
              "  11.250   3.125\n"
              "   9.000   4.000\n" +
              ab + blank7 + "  0.00  1122  1211\n" +
              m2 + blank7 + "  5.00  2111  1111\n" +
              m3 + blank7 + " 12.50  1232  1111\n" +
              zz + blank7 + " 20.00  2211  1111\n" +
              lg + blank7 + " 33.33  1112  1011\n"
              " ab\n Match!\n"
              " m2\n Match!\n"
              " m3\n Match!\n"
              " zz\n Q0002: No match for locus " + zz + "\n"
              " longmarkername_beyon\n Q0002: No match for locus " + lg + "\n" +
              ab + "    2  2  1  1\n" +
              m2 + "    1  1  0  0\n"
              " Q0005 Incorrect character found in p1 phase data for marker \n"
              " " + m3 + "           3           1           2           3\n"
              "           2\n" +
              m3 + "    1  2  0  0\n"
              " Q0003 Map phase does not match parental\" genotype for p1, marker \n"
              " " + m3 + "\n" +
              zz + "    2  9  0  9\n"
              " Q0005 Incorrect character found in p2 phase data for marker \n"
              " " + lg + "           2           1           0           1\n"
              "           1\n" +
              lg + "    1  9  0  9\n");

    // The first record is 54 characters: ab, 0.00, phases 1122 and 1211, dosages 2, 1 and missing.
    // Unmatched markers carry the missing code for every individual.
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/ex.maploc")),
              "    3      5\n" +
              ab + "  0.00  1122  1211 2 1 9\n" +
              m2 + "  5.00  2111  1111 0 1 1\n" +
              m3 + " 12.50  1232  1111 1 1 2\n" +
              zz + " 20.00  2211  1111 9 9 9\n" +
              lg + " 33.33  1112  1011 9 9 9\n");
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/ex.maploc")).find('\n', 13) - 13, 54u);
    std::filesystem::remove_all(dir);
}

TEST(qtl_prepare, trait_file_shorter_than_the_family_stops) {
    std::string dir = make_temp_dir("qtl_prepare_short");
    for (const char* f : {"ex.SNPloc", "ex.map"}) copy_file(fixture(f), dir);
    write_file(dir + "/tr.qua", "1\nT1\n1 10.5\n2 11\n");
    run_result r = run_program(SUITE_BIN_DIR, "qtl_prepare", dir, "ex\ntr\n");
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("severe (24): end-of-file during read, unit 5, file "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tr.qua"), std::string::npos) << r.err;
    std::filesystem::remove_all(dir);
}

}  // namespace
