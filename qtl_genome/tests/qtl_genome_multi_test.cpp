// qtl_genome's multiple-QTL models end to end on a simulated family of three groups whose traits
// hold two linked QTL of opposite effects, three QTL on three groups, and none (see
// fixtures/multi/make_family.sh): the QTL found, the files' columns and their agreement with
// each other, the options, and --single leaving the single-QTL files as they were.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "tsv_table.h"

namespace {

namespace fs = std::filesystem;

// Splits text into rows of tab-separated fields, dropping the '\r' that ends each line of the
// program's files; row 0 is the header, so callers start at row 1.
std::vector<std::vector<std::string>> table_of(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        for (std::string_view f : tsv_fields(line)) fields.emplace_back(f);
        rows.push_back(fields);
    }
    return rows;
}

// std::atof gives 0.0 for text that is not a number, such as "NA", so cells compared as numbers
// must hold numbers.
double number(const std::string& text) { return std::atof(text.c_str()); }

struct run_output {
    // Stays -1 when the shell did not exit normally, so a crashed run fails the exit-code
    // assertions.
    int exit_code = -1;
    std::string out, err;
};

// Runs qtl_genome from inside dir so the files named by --out land there; the options come first,
// then the trait file and the three group files, and stdout and stderr are captured through files
// in dir.
run_output run_genome(const std::string& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir + "' && '" + std::string(SUITE_BIN_DIR) + "/qtl_genome' " + arguments +
                                " multi.qua mq_chr1.maploc mq_chr2.maploc mq_chr3.maploc > genome.out 2> genome.err";
    const int status = std::system(command.c_str());
    run_output r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(dir + "/genome.out");
    r.err = read_file(dir + "/genome.err");
    return r;
}

std::string family_dir(const std::string& tag) {
    // Each test works on its own copies of the fixtures in a fresh directory and removes the
    // directory at its end.
    const std::string dir = make_temp_dir(tag);
    for (const char* name : {"mq_chr1.maploc", "mq_chr2.maploc", "mq_chr3.maploc", "multi.qua"})
        copy_file(std::string(FIXTURE_DIR) + "/multi/" + name, dir);
    return dir;
}

// The QTL of one trait in PREFIX_qtl.tsv: group and position.
std::vector<std::pair<std::string, double>> qtl_of(const std::vector<std::vector<std::string>>& qtl,
                                                   const std::string& trait) {
    // Pairs of group (column 2) and position_cM (column 3) for each row of the trait, in file
    // order; the header row is skipped.
    std::vector<std::pair<std::string, double>> found;
    for (std::size_t r = 1; r < qtl.size(); ++r)
        if (qtl[r][0] == trait) found.emplace_back(qtl[r][2], number(qtl[r][3]));
    return found;
}

TEST(qtl_genome_models, find_the_simulated_qtl_and_agree_with_their_search_path) {
    const std::string dir = family_dir("genome_models");
    const run_output r = run_genome(dir, "--permutations 50 --seed 3 --out m");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto qtl = table_of(read_file(dir + "/m_qtl.tsv"));
    const auto models = table_of(read_file(dir + "/m_models.tsv"));
    const auto peaks = table_of(read_file(dir + "/m_peaks.tsv"));
    const auto thresholds = table_of(read_file(dir + "/m_thresholds.tsv"));
    std::string header = "trait\tqtl\tgroup\tposition_cM\tsupport_from_cM\tsupport_to_cM\tlod_drop_one\tvariance_pct";
    // Each of the eight homologues adds an effect and an se column, so the eight leading columns
    // plus 16 give the 24 fields checked on each row below.
    for (int h = 1; h <= 8; ++h) header += "\teffect_h" + std::to_string(h) + "\tse_h" + std::to_string(h);
    // Taking two characters past the header checks that the header line ends in "\r\n".
    EXPECT_EQ(read_file(dir + "/m_qtl.tsv").substr(0, header.size() + 2), header + "\r\n");
    const std::string model_text = read_file(dir + "/m_models.tsv");
    EXPECT_EQ(model_text.substr(0, model_text.find('\n') + 1),
              "trait\tstep\taction\tgroup\tposition_cM\tqtl_count\tmodel_lod\tpenalised_lod\tvariance_pct\t"
              "residual_variance\r\n");

    // The true QTL, each inside the support interval of one found on its group, nothing else
    // found; the two linked QTL each within 10 cM.
    const std::map<std::string, std::vector<std::pair<std::string, double>>> truth = {
        {"linked", {{"mq_chr1", 25}, {"mq_chr1", 75}}},
        {"three", {{"mq_chr1", 50}, {"mq_chr2", 30}, {"mq_chr3", 70}}},
        {"none", {}}};
    // Rows are compared with the truth by index, so a trait's QTL must be listed in the same
    // order, group first and then position; columns 4 and 5, the support bounds, must bracket the
    // true position.
    for (const auto& [trait, expected] : truth) {
        std::vector<std::vector<std::string>> rows;
        for (std::size_t q = 1; q < qtl.size(); ++q)
            if (qtl[q][0] == trait) rows.push_back(qtl[q]);
        ASSERT_EQ(rows.size(), expected.size()) << trait;
        for (std::size_t q = 0; q < rows.size(); ++q) {
            EXPECT_EQ(rows[q][2], expected[q].first) << trait << " QTL " << q + 1;
            EXPECT_LE(number(rows[q][4]), expected[q].second) << trait << " QTL " << q + 1;
            EXPECT_GE(number(rows[q][5]), expected[q].second) << trait << " QTL " << q + 1;
            if (trait == "linked") {
                EXPECT_LE(std::fabs(number(rows[q][3]) - expected[q].second), 10.0) << trait << " QTL " << q + 1;
            }
        }
    }
    // The single-QTL scan of the linked trait shows one peak whose support interval misses the QTL
    // at 25 cM; the summary says the model splits it.
    for (std::size_t p = 1; p < peaks.size(); ++p)
        if (peaks[p][0] == "linked" && peaks[p][1] == "mq_chr1") {
            // Column 4 above 35 cM puts the single scan's interval well past the QTL at 25 cM, the
            // case the multiple-QTL model has to split.
            EXPECT_GT(number(peaks[p][4]), 35.0) << "the single scan's interval holds the QTL at 25 cM";
        }
    const std::string summary = read_file(dir + "/m_genome.txt");
    EXPECT_NE(summary.find("Trait linked: 2 QTL"), std::string::npos) << summary;
    EXPECT_NE(summary.find("is split into 2 QTL at "), std::string::npos) << summary;
    EXPECT_NE(summary.find("Trait none: no QTL"), std::string::npos) << summary;
    // The count of the trait "three" is looked for on stdout, not in the summary file.
    EXPECT_NE(r.out.find("Trait three: 3 QTL"), std::string::npos) << r.out;

    // Each QTL row: its position inside its support interval, homologues 1 and 5 the references.
    for (std::size_t q = 1; q < qtl.size(); ++q) {
        const auto& f = qtl[q];
        // The columns of a row run from 0 to 23, with effect_h at 6 + 2h and se_h at 7 + 2h.
        ASSERT_EQ(f.size(), 24u);
        EXPECT_LE(number(f[4]), number(f[3]));
        EXPECT_GE(number(f[5]), number(f[3]));
        EXPECT_GT(number(f[6]), 0.0);
        // Homologue 1 sits at 8 and 9 and homologue 5 at 16 and 17; as references their effect is
        // printed as 0.0000 and their se as NA.
        EXPECT_EQ(f[8] + " " + f[9] + " " + f[16] + " " + f[17], "0.0000 NA 0.0000 NA") << q;
        for (int h : {2, 3, 4, 6, 7, 8}) EXPECT_GT(number(f[7 + 2 * h]), 0.0) << q << " se of homologue " << h;
    }

    // The final row is the path's model of highest penalised LOD, the penalty the 95% threshold.
    std::map<std::string, double> penalty;
    // Column 4 of the thresholds file is read as each trait's 95% threshold, and it serves as the
    // penalty per QTL.
    for (std::size_t t = 1; t < thresholds.size(); ++t) penalty[thresholds[t][0]] = number(thresholds[t][4]);
    std::map<std::string, std::vector<std::vector<std::string>>> path;
    // Groups the rows of the search path by trait, keeping file order so the "final" row comes
    // last.
    for (std::size_t s = 1; s < models.size(); ++s) path[models[s][0]].push_back(models[s]);
    for (const auto& [trait, rows] : path) {
        const auto& final_row = rows.back();
        ASSERT_EQ(final_row[2], "final") << trait;
        EXPECT_EQ(number(final_row[5]), static_cast<double>(qtl_of(qtl, trait).size())) << trait;
        double best = 0.0;
        // Steps are numbered 1, 2, … without gaps; the penalised LOD must be model_lod minus
        // penalty × qtl_count, e.g. 12.5 - 3.2 × 2 = 6.1, and the tolerance grows with the count
        // because both printed values are rounded.
        for (std::size_t s = 0; s + 1 < rows.size(); ++s) {
            EXPECT_EQ(rows[s][1], std::to_string(s + 1)) << trait;
            const double lod = number(rows[s][6]), count = number(rows[s][5]);
            EXPECT_NEAR(number(rows[s][7]), lod - penalty[trait] * count, 0.006 * count + 0.002) << trait;
            best = std::max(best, number(rows[s][7]));
        }
        EXPECT_NEAR(number(final_row[7]), best, 0.002) << trait;
        // The final row's step names the chosen step of the path, counted from 1, so its model LOD
        // must match that step's row; a step of 0 has no row to compare.
        const int step = std::atoi(final_row[1].c_str());
        if (step > 0) {
            EXPECT_NEAR(number(rows[step - 1][6]), number(final_row[6]), 0.002) << trait;
        }
    }
    fs::remove_all(dir);
}

TEST(qtl_genome_models, single_leaves_the_single_qtl_files_as_they_were) {
    const std::string dir = family_dir("genome_single");
    // Both runs take the same options apart from --single and the prefix, so the shared files can
    // be compared byte for byte.
    ASSERT_EQ(run_genome(dir, "--permutations 20 --out full").exit_code, 0);
    ASSERT_EQ(run_genome(dir, "--permutations 20 --single --out one").exit_code, 0);
    for (const char* suffix : {"_scan.tsv", "_thresholds.tsv", "_peaks.tsv"})
        EXPECT_EQ(read_file(dir + "/one" + suffix), read_file(dir + "/full" + suffix)) << suffix;
    const std::string single = read_file(dir + "/one_genome.txt"), full = read_file(dir + "/full_genome.txt");
    // The full summary starts with the whole single-QTL summary and adds the multiple-QTL part
    // only after it.
    EXPECT_EQ(full.substr(0, single.size()), single);
    EXPECT_NE(full.find("Multiple-QTL models", single.size()), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/one_qtl.tsv"));
    EXPECT_FALSE(fs::exists(dir + "/one_models.tsv"));
    fs::remove_all(dir);
}

// --penalty, --max-qtl and --window as given, without permutations.
TEST(qtl_genome_models, penalty_size_and_window_as_asked) {
    // All three cases write into this one directory, and each run overwrites the files under the
    // prefix o.
    const std::string dir = family_dir("genome_options");
    struct option_case {
        const char* arguments;
        // Bounds qtl_count on every row of the path, whatever the model chosen.
        int most_qtl;            // on a path
        int chosen;              // QTL of each trait's model
        // Least distance in cM expected between any two QTL reported on the same group.
        double window;           // least distance of two QTL on one group
    };
    const option_case cases[] = {
        {"--penalty 1000", 10, 0, 10},
        {"--penalty 0 --max-qtl 2", 2, 2, 10},
        {"--penalty 0 --max-qtl 2 --window 60 --traits linked", 2, 2, 60},
    };
    for (const option_case& c : cases) {
        // With --permutations 0 the search is governed only by the options under test.
        const run_output r = run_genome(dir, std::string("--permutations 0 --out o ") + c.arguments);
        ASSERT_EQ(r.exit_code, 0) << c.arguments << ": " << r.err;
        const auto models = table_of(read_file(dir + "/o_models.tsv"));
        const auto qtl = table_of(read_file(dir + "/o_qtl.tsv"));
        for (std::size_t s = 1; s < models.size(); ++s) EXPECT_LE(number(models[s][5]), c.most_qtl) << c.arguments;
        for (const char* trait : {"linked", "three", "none"}) {
            bool listed = false;
            // A trait with no row in the models file is skipped, since with --traits linked only
            // that trait is run.
            for (std::size_t s = 1; s < models.size(); ++s) listed = listed || models[s][0] == trait;
            if (!listed) continue;
            const auto found = qtl_of(qtl, trait);
            EXPECT_EQ(static_cast<int>(found.size()), c.chosen) << c.arguments << " " << trait;
            for (std::size_t a = 0; a < found.size(); ++a)
                for (std::size_t b = a + 1; b < found.size(); ++b)
                    if (found[a].first == found[b].first) {
                        // QTL on the same group must lie at least the window apart, e.g. 60 cM for
                        // the linked trait, whose true QTL are 50 cM apart.
                        EXPECT_GE(std::fabs(found[a].second - found[b].second), c.window) << c.arguments;
                    }
        }
    }
    fs::remove_all(dir);
}

}  // namespace
