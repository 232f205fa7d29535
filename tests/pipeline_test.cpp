// The whole pipeline on a simulated family: recombination fractions and phases of linked simplex
// pairs, the linkage groups and the QTL found by the programs, checked against the simulator's truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "plain_text.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// The family: small enough for a sanitizer build; 300 individuals because with half as many the
// grouping (below) every few families loses a chromosome to markers of one parent. The seed
// gives several linked simplex pairs, in coupling and in repulsion, on both chromosomes.
constexpr int family_seed = 7;
constexpr int individual_count = 300;
constexpr int chromosome_count = 2;
constexpr int markers_per_chromosome = 20;
constexpr double qtl_position = 57.5;  // on chromosome 1, trait T1
constexpr int permutation_count = 50;
constexpr int program_timeout = 900;  // seconds; a sanitizer build on a busy machine is slow

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A tab-separated truth file: one header line, then rows; cells looked up by column name.
struct truth_table {
    std::map<std::string, size_t> column;
    std::vector<std::vector<std::string>> rows;
    const std::string& cell(size_t row, const std::string& name) const { return rows.at(row).at(column.at(name)); }
};

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    return cells;
}

truth_table read_truth(const std::string& path) {
    truth_table table;
    const std::vector<std::string> lines = lines_of(read_file(path));
    if (lines.empty()) return table;
    const std::vector<std::string> header = split_tabs(lines[0]);
    for (size_t c = 0; c < header.size(); ++c) table.column[header[c]] = c;
    for (size_t k = 1; k < lines.size(); ++k)
        if (!lines[k].empty()) table.rows.push_back(split_tabs(lines[k]));
    return table;
}

// Does QTL genotype g (1-36, P1 gamete pair outer) hold homologue h (1-8)?
bool genotype_holds(int g, int h) {
    static const int p1_pairs[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    static const int p2_pairs[6][2] = {{5, 6}, {5, 7}, {5, 8}, {6, 7}, {6, 8}, {7, 8}};
    const int* p1 = p1_pairs[(g - 1) / 6];
    const int* p2 = p2_pairs[(g - 1) % 6];
    return p1[0] == h || p1[1] == h || p2[0] == h || p2[1] == h;
}

// The one homologue (1-4 within the parent) that a simplex phase marks with 2, or 0.
int marked_homologue(const std::string& phase4) {
    if (std::count(phase4.begin(), phase4.end(), '2') != 1) return 0;
    return static_cast<int>(phase4.find('2')) + 1;
}

class pipeline : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = make_temp_dir("pipeline");
        // The simulator takes its settings as arguments, which run_program does not pass.
        const std::string command = "cd '" + dir + "' && '" + std::string(SUITE_BIN_DIR) +
                                    "/simulate_cross' --out fam --seed " + std::to_string(family_seed) +
                                    " --individuals " + std::to_string(individual_count) + " --chromosomes " +
                                    std::to_string(chromosome_count) + " --markers " +
                                    std::to_string(markers_per_chromosome) +
                                    " --length 100 --missing 0.02 --qtl-chrom 1 --qtl-pos " +
                                    std::to_string(qtl_position) + " > simulate.log 2>&1";
        simulated = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() {
        if (!dir.empty()) fs::remove_all(dir);
    }
    void SetUp() override { ASSERT_TRUE(simulated) << read_file(dir + "/simulate.log"); }

    // Runs a program in the family's folder; its console text goes to *console_text if asked.
    static void run(const std::string& program, const std::string& answers, std::string* console_text = nullptr) {
        const run_result r = run_program(SUITE_BIN_DIR, program, dir, answers, {"OMP_NUM_THREADS=2"}, program_timeout);
        ASSERT_FALSE(r.timed_out) << program;
        ASSERT_EQ(r.signal, 0) << program << "\n" << r.err;
        ASSERT_EQ(r.exit_code, 0) << program << "\n" << r.err;
        if (console_text) *console_text = r.out;
    }

    static std::string dir;
    static bool simulated;
};

std::string pipeline::dir;
bool pipeline::simulated = false;

// One .SNPpwd record: both names, r and the two markers' eight phase codes (P1 then P2).
struct pair_record {
    double r = 0;
    std::string phase_i, phase_j;
};

// For every pair of markers simplex in one parent and nulliplex in the other, on one chromosome:
// coupling pairs (true r < 0.25) get the recombination fraction that the family shows and both
// alleles on one homologue; close repulsion pairs (true r < 0.1) get their alleles on two (their
// fraction itself is too poorly determined by a family of this size to be checked).
//
// What a simplex pair can show is whether the one marked homologue was passed on whole between
// the markers: an offspring scored 1 at one marker and 0 at the other got a recombinant copy of
// it, and in coupling the likelihood is maximal at the fraction of such offspring among those
// scored at both. That fraction is counted from the true inheritance, so the estimate must meet
// it closely; the truth's fraction over all four homologues differs from it by a few hundredths
// by chance alone (the other bivalent's crossovers are invisible to the pair).
TEST_F(pipeline, snp_pairwise_recovers_linked_simplex_pairs) {
    // stem; full output no; duplicate exclusion no (close coupling pairs are often identical)
    ASSERT_NO_FATAL_FAILURE(run("snp_pairwise", "fam\nn\nn\n"));

    const std::vector<std::string> pwd = lines_of(read_file(dir + "/fam.SNPpwd"));
    ASSERT_FALSE(pwd.empty());
    const int marker_count = chromosome_count * markers_per_chromosome;
    EXPECT_EQ(words_of(pwd[0]), (std::vector<std::string>{std::to_string(marker_count),
                                                           std::to_string(marker_count * (marker_count - 1) / 2)}));
    std::map<std::pair<std::string, std::string>, pair_record> pairs;
    for (size_t k = 1; k < pwd.size(); ++k) {
        // name, name, r, LOD, ";", P1+P2 codes of i, P1+P2 codes of j, LOD margin, second r
        const std::vector<std::string> w = words_of(pwd[k]);
        if (w.empty()) continue;
        ASSERT_EQ(w.size(), 9u) << pwd[k];
        ASSERT_EQ(w[4], ";") << pwd[k];
        pairs[{w[0], w[1]}] = {std::atof(w[2].c_str()), w[5], w[6]};
    }

    // The scores (missing = 9), one marker per line as the simulator writes them.
    std::map<std::string, std::vector<int>> scores;
    const std::vector<std::string> snp = lines_of(read_file(dir + "/fam.SNPloc"));
    for (size_t k = 1; k < snp.size(); ++k) {
        const std::vector<std::string> w = words_of(snp[k]);
        if (w.empty()) continue;
        ASSERT_EQ(w.size(), 3u + individual_count) << w[0];
        for (int i = 0; i < individual_count; ++i) scores[w[0]].push_back(std::atoi(w[3 + i].c_str()));
    }

    const truth_table markers = read_truth(dir + "/fam_truth_markers.tsv");
    const truth_table truth_pairs = read_truth(dir + "/fam_truth_pairs.tsv");
    const truth_table inheritance = read_truth(dir + "/fam_truth_inheritance.tsv");
    std::map<std::string, size_t> marker_row, inheritance_row;
    for (size_t k = 0; k < markers.rows.size(); ++k) marker_row[markers.cell(k, "marker")] = k;
    for (size_t k = 0; k < inheritance.rows.size(); ++k) inheritance_row[inheritance.cell(k, "marker")] = k;
    ASSERT_EQ(marker_row.size(), static_cast<size_t>(marker_count));

    int coupling_checked = 0, repulsion_checked = 0;
    for (size_t k = 0; k < truth_pairs.rows.size(); ++k) {
        const std::string a = truth_pairs.cell(k, "marker1"), b = truth_pairs.cell(k, "marker2");
        const double true_r = std::atof(truth_pairs.cell(k, "r_haldane").c_str());
        const size_t ra = marker_row.at(a), rb = marker_row.at(b);
        for (int parent = 1; parent <= 2; ++parent) {
            const std::string p = parent == 1 ? "p1" : "p2", other = parent == 1 ? "p2" : "p1";
            if (markers.cell(ra, p + "_dosage") != "1" || markers.cell(rb, p + "_dosage") != "1" ||
                markers.cell(ra, other + "_dosage") != "0" || markers.cell(rb, other + "_dosage") != "0")
                continue;
            const int ha = marked_homologue(markers.cell(ra, p + "_phase"));
            const int hb = marked_homologue(markers.cell(rb, p + "_phase"));
            const bool coupling = ha == hb;
            if (coupling ? true_r >= 0.25 : true_r >= 0.1) continue;

            SCOPED_TRACE(a + " " + b + (coupling ? " coupling" : " repulsion") + " true r " +
                         truth_pairs.cell(k, "r_haldane"));
            const auto found = pairs.find({a, b});
            ASSERT_NE(found, pairs.end());
            const pair_record& rec = found->second;
            const size_t offset = parent == 1 ? 0 : 4, other_offset = parent == 1 ? 4 : 0;
            const int est_a = marked_homologue(rec.phase_i.substr(offset, 4));
            const int est_b = marked_homologue(rec.phase_j.substr(offset, 4));
            EXPECT_NE(est_a, 0) << rec.phase_i;
            EXPECT_NE(est_b, 0) << rec.phase_j;
            EXPECT_EQ(rec.phase_i.substr(other_offset, 4), "1111");
            EXPECT_EQ(rec.phase_j.substr(other_offset, 4), "1111");
            if (!coupling) {
                EXPECT_NE(est_a, est_b) << "alleles put on one homologue";
                ++repulsion_checked;
                continue;
            }
            EXPECT_EQ(est_a, est_b) << "alleles put on different homologues";

            const int h = ha + (parent == 1 ? 0 : 4);
            int scored = 0, recombinant = 0;
            for (int i = 0; i < individual_count; ++i) {
                if (scores.at(a)[i] == 9 || scores.at(b)[i] == 9) continue;
                const std::string column = "i" + std::to_string(i + 1);
                const int ga = std::atoi(inheritance.cell(inheritance_row.at(a), column).c_str());
                const int gb = std::atoi(inheritance.cell(inheritance_row.at(b), column).c_str());
                ++scored;
                if (genotype_holds(ga, h) != genotype_holds(gb, h)) ++recombinant;
            }
            ASSERT_GT(scored, 0);
            const double shown_r = static_cast<double>(recombinant) / scored;
            EXPECT_NEAR(rec.r, shown_r, 0.005);
            // and the truth over all four homologues, as far as chance allows: their difference
            // has a standard deviation of sqrt(r (1 - r) / (2 x 300)), below 0.018
            EXPECT_NEAR(rec.r, std::atof(truth_pairs.cell(k, "obs_r_" + p).c_str()), 0.06);
            ++coupling_checked;
        }
    }
    // The seed was chosen for these; fewer would mean the truth files were misread.
    EXPECT_GE(coupling_checked, 5);
    EXPECT_GE(repulsion_checked, 3);
}

// Asked for as many groups as chromosomes, the grouping keeps each chromosome together and apart.
// The chi-square tests see no association between a marker that segregates in P1 only and one
// that segregates in P2 only, however close, so such markers hang on their chromosome through the
// markers that segregate in both parents; now and then one of them, weakly tied to the rest of
// its chromosome, lands in the other group. A few strays are therefore allowed, never a chromosome
// split between the groups or two chromosomes in one.
TEST_F(pipeline, snp_grouping_finds_the_chromosomes) {
    ASSERT_NO_FATAL_FAILURE(run("snp_grouping", "fam\n" + std::to_string(chromosome_count) + "\n"));

    const std::vector<std::string> chi = lines_of(read_file(dir + "/fam.SNPchi"));
    const auto start = std::find_if(chi.begin(), chi.end(),
                                    [](const std::string& l) { return trim_blanks(l) == "Final grouping"; });
    ASSERT_NE(start, chi.end());
    std::map<std::string, int> group_of;  // marker name -> group
    for (auto it = start + 1; it != chi.end(); ++it) {
        const std::vector<std::string> w = words_of(*it);  // number, name, group
        if (w.empty()) continue;
        ASSERT_EQ(w.size(), 3u) << *it;
        group_of[w[1]] = std::atoi(w[2].c_str());
    }

    const truth_table markers = read_truth(dir + "/fam_truth_markers.tsv");
    ASSERT_EQ(group_of.size(), markers.rows.size());
    std::map<int, std::map<int, int>> count;  // chromosome -> group -> markers
    for (size_t k = 0; k < markers.rows.size(); ++k) {
        const std::string name = markers.cell(k, "marker");
        ASSERT_TRUE(group_of.count(name)) << name;
        const int group = group_of[name];
        EXPECT_TRUE(group >= 1 && group <= chromosome_count) << name << " in group " << group;
        ++count[std::atoi(markers.cell(k, "chrom").c_str())][group];
    }
    ASSERT_EQ(count.size(), static_cast<size_t>(chromosome_count));
    std::map<int, int> group_of_chromosome;  // the group that holds most of the chromosome
    int strays = 0;
    for (const auto& [chromosome, groups] : count) {
        const auto most = std::max_element(groups.begin(), groups.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        group_of_chromosome[chromosome] = most->first;
        strays += markers_per_chromosome - most->second;
        SCOPED_TRACE("chromosome " + std::to_string(chromosome));
        EXPECT_GE(most->second, markers_per_chromosome - 3);
    }
    EXPECT_NE(group_of_chromosome[1], group_of_chromosome[2]);
    EXPECT_LE(strays, 3);
}

// The QTL of T1 is found near its true position, with a LOD above the 95% permutation threshold.
TEST_F(pipeline, qtl_found_above_the_permutation_threshold) {
    ASSERT_NO_FATAL_FAILURE(run("qtl_prepare", "fam_chr1\nfam\n"));
    // every map marker is found among the scores, with phases that agree with its dosages
    const std::string join = read_file(dir + "/fam_chr1_fammapjoin.out");
    size_t matches = 0;
    for (const std::string& line : lines_of(join)) matches += trim_blanks(line) == "Match!";
    EXPECT_EQ(matches, static_cast<size_t>(markers_per_chromosome));
    EXPECT_EQ(join.find("Q000"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(run("qtl_interval", "fam_chr1\nfam\n"));
    // the best fit of trait 1 follows the column header "  Id ...": I4, 2X, A20, 2X, F5.1 (position),
    // 7F9.4, 2X, F7.2 (%var), 4X, 2X, F7.2 (LOD)
    const std::vector<std::string> results = lines_of(read_file(dir + "/fam_chr1_famLodprof.out"));
    const auto header = std::find_if(results.begin(), results.end(),
                                     [](const std::string& l) { return l.rfind("  Id", 0) == 0; });
    ASSERT_NE(header, results.end());
    ASSERT_NE(header + 1, results.end());
    const std::string best = *(header + 1);
    ASSERT_GE(best.size(), 118u) << best;
    ASSERT_EQ(trim_blanks(best.substr(0, 4)), "1") << best;
    ASSERT_EQ(trim_blanks(best.substr(6, 20)), "T1") << best;
    const double best_position = std::atof(best.substr(28, 5).c_str());
    const double best_lod = std::atof(best.substr(111, 7).c_str());

    // the profile of trait 1 peaks at that LOD
    const auto profile = std::find_if(results.begin(), results.end(),
                                      [](const std::string& l) { return trim_blanks(l) == "Profile for trait"; });
    ASSERT_TRUE(profile != results.end() && results.end() - profile > 3);
    double profile_max = -1;
    int positions = 0;
    for (auto it = profile + 3; it != results.end() && words_of(*it).size() == 2; ++it, ++positions)
        profile_max = std::max(profile_max, std::atof(words_of(*it)[1].c_str()));
    EXPECT_EQ(positions, 101);  // 0 to 100 cM
    EXPECT_NEAR(profile_max, best_lod, 0.011);

    // trait 1; permutations; seed
    std::string console_text;
    ASSERT_NO_FATAL_FAILURE(
        run("qtl_permutation", "fam_chr1\nfam\n1\n" + std::to_string(permutation_count) + "\n4711\n", &console_text));
    const std::vector<std::string> out = lines_of(console_text);
    const auto lod_line = std::find_if(out.begin(), out.end(), [](const std::string& l) { return trim_blanks(l) == "lod"; });
    ASSERT_NE(lod_line, out.end());
    std::vector<double> maxima;
    for (auto it = lod_line + 1; it != out.end(); ++it)
        if (!trim_blanks(*it).empty()) maxima.push_back(std::atof(it->c_str()));
    ASSERT_EQ(maxima.size(), static_cast<size_t>(permutation_count));
    std::sort(maxima.begin(), maxima.end());
    // the value below which 95% of the maxima lie: the 48th of 50
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * permutation_count));
    const double threshold = maxima[rank - 1];

    const truth_table qtl = read_truth(dir + "/fam_truth_qtl.tsv");
    ASSERT_EQ(qtl.rows.size(), 1u);
    EXPECT_NEAR(std::atof(qtl.cell(0, "pos_cM").c_str()), qtl_position, 1e-9);
    EXPECT_NEAR(best_position, qtl_position, 10.0) << best;
    EXPECT_GT(best_lod, threshold) << best;
}

}  // namespace
