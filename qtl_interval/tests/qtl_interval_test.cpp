// qtl_interval end to end: whole output files on small families whose probabilities and fits
// follow by hand, the stops on bad input, and a simulated family with a known QTL.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

std::string fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }
std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }
std::string rj(const std::string& s, std::size_t n) { return std::string(n - s.size(), ' ') + s; }
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const int pair_member[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

// One marker's block of the genotype-probability file from its eight phase letters.
std::string marker_block(int number, const std::string& letters, const int dosage_by_p1_pair[6]) {
    auto l = [&](int h) { return std::string(" ") + letters[h]; };
    std::string out = " Locus" + rj(std::to_string(number), 12) + "\n";
    for (int parent = 0; parent < 2; ++parent) {
        const int o = 4 * parent;
        out += l(o) + l(o + 1) + l(o + 2) + l(o + 3) + "\n";
        for (const auto& p : pair_member) out += l(o + p[0]) + l(o + p[1]) + "\n";
    }
    for (const auto& a : pair_member) {
        std::string row;
        for (int b = 0; b < 6; ++b)
            row += (b ? "   " : "") + l(a[0]) + l(a[1]) + l(4 + pair_member[b][0]) + l(4 + pair_member[b][1]);
        out += row + "\n";
    }
    for (int a = 0; a < 6; ++a) {
        std::string row;
        for (int b = 0; b < 6; ++b) row += (b ? "   " : "") + std::to_string(dosage_by_p1_pair[a]);
        out += row + "\n";
    }
    return out;
}

// The 36 compatibility records of one individual: compatible[m][p1 pair].
std::string compatibility_block(const std::vector<std::vector<int>>& compatible) {
    std::string out;
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) {
            char head[64];
            std::snprintf(head, sizeof head, "%4d%4d%4d%4d", pair_member[a][0] + 1, pair_member[a][1] + 1,
                          pair_member[b][0] + 5, pair_member[b][1] + 5);
            std::string line = std::string(head) + "      ";
            int count = 0;
            for (const auto& marker : compatible) {
                line += rj(std::to_string(marker[a]), 2);
                count += marker[a];
            }
            out += line + "      " + rj(std::to_string(count), 5) + "\n";
        }
    return out;
}

// Grid records of one individual whose probability depends on the P1 pair only (F10.6 texts).
std::string probability_block(int last_position, const std::vector<std::string>& by_p1_pair) {
    std::string out = "\n";
    for (int x = 0; x <= last_position; ++x) {
        char head[32];
        std::snprintf(head, sizeof head, "%5d  %8.2f  ", x + 1, static_cast<double>(x));
        out += head;
        for (int a = 0; a < 6; ++a) out += repeat(rj(by_p1_pair[a], 10), 6);
        out += "\n";
    }
    return out;
}

const std::string results_title =
    " Position, coefficients, lod and error \tmean square for each trait, without iter\n"
    " ation\n";

std::string results_header() {
    std::string h = "  Id  " + rj("    Trait ", 20) + "  Pos. ";
    for (const char* t : {" const. ", " M2 ", " M3 ", " M4 ", " M6 ", " M7 ", " M8 "}) h += rj(t, 9);
    h += "  " + rj(" %var ", 7) + "      " + rj(" LOD ", 7) + "    " + rj("rms ", 8);
    for (const char* t : {" se_cons ", " seM2 ", " seM3 ", " seM4 ", " seM6 ", " seM7 ", " seM8 "}) h += rj(t, 9);
    return h + "\n";
}

std::string genotype_head(int g) {
    char head[64];
    std::snprintf(head, sizeof head, "%3d%3d%3d%3d", pair_member[g / 6][0] + 1, pair_member[g / 6][1] + 1,
                  pair_member[g % 6][0] + 5, pair_member[g % 6][1] + 5);
    return head;
}

// Three individuals and two markers at 0 cM (one locus, one grid point): the first individual is
// missing at both, the others are scored. The trait has two values: too few for a fit.
TEST(qtl_interval, two_markers_at_one_position_whole_files) {
    std::string dir = make_temp_dir("qtl_interval_two");
    copy_file(fixture("two.maploc"), dir);
    copy_file(fixture("two.qua"), dir);
    run_result r = run_program(SUITE_BIN_DIR, "qtl_interval", dir, "two\ntwo\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const std::string ab = pad("ab", 20), cd = pad("cd", 20), t1 = pad("T1", 20);
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/two_twoLodprof.out")),
              ab + "         0.00  2211  1111 9 1 2\n" +
              cd + "         0.00  2111  9111 9 1 1\n" +
              t1 + "\n"
              "   5.500\n"
              "   6.250\n"
              " -99.000\n" +
              ab + "  0.00  2211  1111 9 1 2\n" +
              cd + "  0.00  2111  9111 9 1 1\n" +
              results_title + results_header() +
              "   1  " + t1 + "  no fit: fewer than 8 individuals have a value\n"
              "\n"
              " Profile for trait\n"
              "           1\n"
              " " + t1 + "\n"
              "   0.00       0.00\n");

    std::string qmm = "           1\nC1 C2 C3 C4   " + t1 + "\n";
    for (int g = 0; g < 36; ++g) qmm += genotype_head(g) + "  " + rj("-99.0000", 22) + "\n";
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/two_two.qmm")), qmm);

    // Marker ab (2 2 1 1 / 1 1 1 1): dosage 2 for P1 pair (1,2), 0 for (3,4), 1 otherwise.
    // Marker cd (2 1 1 1 / 9 1 1 1): the 9 is shown as ? and carries nothing.
    const int ab_dosage[6] = {2, 1, 1, 1, 1, 0}, cd_dosage[6] = {1, 1, 1, 0, 0, 0};
    // Probabilities by P1 pair, from the model by hand: individual 1 is missing everywhere
    // (1/36); individual 2 (scores 1, 1) carries homologue 1 with one of 3 and 4; individual 3
    // (scores 2, 1) carries 1 and 2.
    const std::vector<std::string> p1 = {"0.027778", "0.027778", "0.027778", "0.027778", "0.027778", "0.027778"},
                                   p2 = {"0.000554", "0.082639", "0.082639", "0.000416", "0.000416", "0.000003"},
                                   p3 = {"0.165409", "0.000624", "0.000624", "0.000003", "0.000003", "0.000004"};
    std::string rc5 = marker_block(1, "BBAAAAAA", ab_dosage) + marker_block(2, "BAAA?AAA", cd_dosage) +
                      " Individual           1\n" + compatibility_block({{1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}}) +
                      probability_block(0, p1) +
                      " Individual           2\n" + compatibility_block({{0, 1, 1, 1, 1, 0}, {1, 1, 1, 0, 0, 0}}) +
                      probability_block(0, p2) +
                      " Individual           3\n" + compatibility_block({{1, 0, 0, 0, 0, 0}, {1, 1, 1, 0, 0, 0}}) +
                      probability_block(0, p3) +
                      " Average weight for each genotype\n";
    for (const char* mean : {" 0.0646", " 0.0370", " 0.0370", " 0.0094", " 0.0094", " 0.0093"}) rc5 += repeat(mean, 6);
    rc5 += "\n";
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/two.rc5")), rc5);

    // Each compatibility record of 3 individuals and 2 markers is 37 characters long.
    EXPECT_EQ(lines_of(rc5)[60].size(), 37u);
    EXPECT_NE(r.out.find(" Start QTL analysis - call SNPprob\n"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// Twelve individuals missing at every marker of a map ending at 87.6 cM: 88 grid points, 1/36
// everywhere. Trait 1 holds -99.4 and -98.5 (missing) and -98.49 and -99.5 (values); trait 2 is
// missing for everyone.
TEST(qtl_interval, map_ending_at_87_6_and_missing_values) {
    std::string dir = make_temp_dir("qtl_interval_long");
    copy_file(fixture("long.maploc"), dir);
    copy_file(fixture("long.qua"), dir);
    run_result r = run_program(SUITE_BIN_DIR, "qtl_interval", dir, "long\nlong\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const std::vector<std::string> uniform(6, "0.027778");
    std::string individuals;
    for (int i = 1; i <= 12; ++i)
        individuals += " Individual" + rj(std::to_string(i), 12) + "\n" +
                       compatibility_block(std::vector<std::vector<int>>(3, std::vector<int>(6, 1))) +
                       probability_block(87, uniform);
    const std::vector<std::string> rc5 = lines_of(crlf_to_lf(read_file(dir + "/long.rc5")));
    const int marker_lines = 3 * 27;   // Locus, 2 x (phase and 6 pairs), 6 letter rows, 6 dosage rows
    ASSERT_EQ(rc5.size(), marker_lines + 12 * (1 + 36 + 1 + 88) + 1 + 88u);
    std::string tail;
    for (std::size_t k = marker_lines; k < rc5.size(); ++k) tail += rc5[k] + "\n";
    EXPECT_EQ(tail, individuals + " Average weight for each genotype\n" + repeat(repeat(" 0.0278", 36) + "\n", 88));
    EXPECT_EQ(rc5[marker_lines + 1 + 36 + 1 + 87].substr(0, 17), "   88     87.00  ");

    // Ten values, mean -6.199, sum of squares about it 21696.25409. Every genotype is equally
    // likely for everyone, so the fit explains nothing: rms = 21696.25409 / 3, %var 0,
    // LOD = log10(e) (3 - 5 ln 3) = -1.0827, standard errors sqrt(rms 19/10) and sqrt(rms 6/10).
    const std::vector<std::string> lod = lines_of(crlf_to_lf(read_file(dir + "/long_longLodprof.out")));
    const std::string t1 = pad("T1", 20), t2 = pad("T2", 20);
    std::size_t row = 3 + 1 + 12 + 3 + 2 + 1;   // echoes, title (2 lines), header
    ASSERT_GT(lod.size(), row + 1);
    EXPECT_EQ(lod[row - 3] + "\n" + lod[row - 2] + "\n", results_title);
    EXPECT_EQ(lod[row - 1] + "\n", results_header());
    const std::string& fit = lod[row];
    ASSERT_EQ(fit.size(), 4 + 2 + 20 + 2 + 5 + 63 + 2 + 7 + 6 + 7 + 4 + 18 + 63u) << fit;
    EXPECT_EQ(fit.substr(0, 28), "   1  " + t1 + "  ");
    double position = std::atof(fit.substr(28, 5).c_str());
    EXPECT_TRUE(position >= 0 && position <= 87) << fit;
    EXPECT_EQ(fit.substr(33, 9), "  -6.1990");
    for (int j = 1; j < 7; ++j) EXPECT_LT(std::fabs(std::atof(fit.substr(33 + 9 * j, 9).c_str())), 1e-4) << fit;
    EXPECT_EQ(fit.substr(96), "     0.00        -1.08              7232.085 117.2218  65.8730  65.8730  65.8730  65.8730  65.8730  65.8730");
    EXPECT_EQ(lod[row + 1], "   2  " + t2 + "  no fit: fewer than 8 individuals have a value");
    // Profiles: 88 records each.
    ASSERT_EQ(lod.size(), row + 2 + 2 * (4 + 88));
    EXPECT_EQ(lod[row + 2 + 3], " " + t1);
    for (int x = 0; x <= 87; ++x) {
        char expect1[24], expect2[24];
        std::snprintf(expect1, sizeof expect1, "%7.2f  %9s", static_cast<double>(x), "-1.08");
        std::snprintf(expect2, sizeof expect2, "%7.2f  %9s", static_cast<double>(x), "0.00");
        EXPECT_EQ(lod[row + 2 + 4 + x], expect1);
        EXPECT_EQ(lod[row + 2 + 92 + 4 + x], expect2);
    }

    std::string qmm = "           2\nC1 C2 C3 C4   " + t1 + "  " + t2 + "\n";
    for (int g = 0; g < 36; ++g) qmm += genotype_head(g) + "  " + rj("-6.1990", 22) + rj("-99.0000", 22) + "\n";
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/long_long.qmm")), qmm);
    std::filesystem::remove_all(dir);
}

TEST(qtl_interval, input_that_cannot_be_used_stops_or_is_noted) {
    std::string dir = make_temp_dir("qtl_interval_bad");
    // Positions that go down from m2 to m3.
    write_file(dir + "/down.maploc",
               "    2      3\n"
               "m1                              0.00  2111  1111 1 0\n"
               "m2                             20.00  2111  1111 1 0\n"
               "m3                             12.50  2111  1111 1 0\n");
    write_file(dir + "/two.qua", "1\nT1\n1 5\n2 6\n");
    run_result r = run_program(SUITE_BIN_DIR, "qtl_interval", dir, "down\ntwo\n");
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("map positions decrease from marker m2 at 20.00 cM to marker m3 at 12.50 cM"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("down.maploc"), std::string::npos) << r.err;

    // A trait file shorter than the family stops; a longer one is read in part, with a note.
    copy_file(fixture("two.maploc"), dir);
    write_file(dir + "/short.qua", "1\nT1\n1 5\n2 6\n");
    r = run_program(SUITE_BIN_DIR, "qtl_interval", dir, "two\nshort\n");
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("severe (24): end-of-file during read, unit 5, file "), std::string::npos) << r.err;
    write_file(dir + "/more.qua", "1\nT1\n1 5\n2 6\n3 7\n4 8\n5 9\n");
    r = run_program(SUITE_BIN_DIR, "qtl_interval", dir, "two\nmore\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("\n The trait file holds 5 individuals; only the first 3 are read\n"), std::string::npos)
        << r.out;
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A simulated family of 150 individuals with an additive QTL (homologues 2 and 7) at 42.5 cM:
// the scan puts the best position near it with a LOD well above 3.
TEST(qtl_interval, finds_a_simulated_qtl) {
    const std::string bin = SUITE_BIN_DIR;
    if (!file_exists(bin + "/simulate_cross")) GTEST_SKIP() << "family simulator not built";
    std::string dir = make_temp_dir("qtl_interval_sim");
    // The simulator takes its settings as arguments, which run_program does not pass.
    std::string command = "cd '" + dir + "' && '" + bin +
                          "/simulate_cross' --out fam --seed 11 --individuals 150 --chromosomes 1 --markers 20"
                          " --length 100 --missing 0.02 --qtl-chrom 1 --qtl-pos 42.5 > sim.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir + "/sim.log");
    ASSERT_EQ(run_program(bin, "qtl_prepare", dir, "fam_chr1\nfam\n").exit_code, 0);
    run_result r = run_program(bin, "qtl_interval", dir, "fam_chr1\nfam\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lod = lines_of(crlf_to_lf(read_file(dir + "/fam_chr1_famLodprof.out")));
    std::string row;
    for (const std::string& line : lod)
        if (line.rfind("   1  T1 ", 0) == 0) row = line;
    ASSERT_FALSE(row.empty());
    const double position = std::atof(row.substr(28, 5).c_str());
    const double lod_score = std::atof(row.substr(96 + 2 + 7 + 6, 7).c_str());
    EXPECT_NEAR(position, 42.5, 5.0) << row;
    EXPECT_GT(lod_score, 6.0) << row;
    std::filesystem::remove_all(dir);
}

}  // namespace
