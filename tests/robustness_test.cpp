// Every program against bad input: it must stop with a "severe (NN)" message that names the
// unit and the file's full path, exit nonzero, never die of a signal or hang.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// A small valid family: 4 individuals, 3 SNP markers.
const char* snp_file =
    "4 3\n"
    "m1 1 0 1 0 1 0\n"
    "m2 1 0 1 0 1 9\n"
    "m3 2 0 1 2 0 1\n";

// Map of two of the markers: name in columns 1-20, position 28-33, phases 36-39 and 41-44.
const char* map_file =
    "2\n"
    "m1                         0.00  1112 1111\n"
    "m2                        10.00  1112 1111\n";

// One trait named T1, then one value per individual; the last individual's -99 is echoed as
// -99.000 in the report test below.
const char* trait_file =
    "1\n"
    "T1\n"
    "1 10.5\n"
    "2 11.0\n"
    "3 9.75\n"
    "4 -99\n";

// The mapped-genotype file of the two map markers (layout A30, F6.2, 2X, 4I1, 2X, 4I1, 4(1X, I1)).
const char* maploc_file =
    "    4      2\n"
    "m1                              0.00  1112  1111 1 0 1 0\n"
    "m2                             10.00  1112  1111 1 0 1 9\n";

// Builds a .qmm text with a header count of 1, a column header line and 36 rows, one for each P1
// pair (1-4) crossed with each P2 pair (5-8), with P1 pairs in the outer loop. Each row's value is
// 10.0 + 0.25 x (g mod 7), so the ninth row (g = 8) gets 10.25.
std::string model_input_file() {
    static const int pairs1[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    static const int pairs2[6][2] = {{5, 6}, {5, 7}, {5, 8}, {6, 7}, {6, 8}, {7, 8}};
    std::string text = "           1\nC1 C2 C3 C4 T1                  \n";
    int g = 0;
    for (const auto& a : pairs1)
        for (const auto& b : pairs2) {
            char line[80];
            // Four width-3 homologue numbers, two blanks, then a width-22 value with four
            // decimals, so the first row reads "  1  2  5  6" followed by 10.0000.
            std::snprintf(line, sizeof line, "%3d%3d%3d%3d  %22.4f\n", a[0], a[1], b[0], b[1], 10.0 + 0.25 * (g++ % 7));
            text += line;
        }
    return text;
}

struct program_case {
    std::string program;
    std::map<std::string, std::string> files;  // valid input files
    std::vector<std::string> answers;          // console answers, in order
    std::string main_input;                    // the file that each case spoils
    // The unit number that the stop message must name when the main input is spoiled.
    int main_unit;
    int bad_item_line;                         // 0-based line where a letter is put
    std::set<int> bad_item_codes;              // what a letter there gives
    std::string first_output;                  // first output file the program creates
};

// Test names show the program, not the bytes of the case.
void PrintTo(const program_case& c, std::ostream* os) { *os << c.program; }

std::vector<program_case> programs() {
    std::string qmm = model_input_file();
    return {
        {"snp_pairwise", {{"ex.SNPloc", snp_file}}, {"ex", "n", "n"}, "ex.SNPloc", 3, 1, {59}, "ex.SNPout"},
        {"snp_grouping", {{"ex.SNPloc", snp_file}}, {"ex", "1"}, "ex.SNPloc", 3, 1, {59}, "ex.SNPchi"},
        {"snp_distance", {{"ex.SNPloc", snp_file}}, {"ex"}, "ex.SNPloc", 3, 1, {59}, "ex.distmatrix"},
        {"dosage_grouping", {{"ex.loc", snp_file}}, {"ex"}, "ex.loc", 3, 1, {59}, "ex.out"},
        {"dosage_segregation", {{"ex.loc", snp_file}}, {"ex"}, "ex.loc", 3, 1, {59}, "ex.out"},
        {"qtl_prepare", {{"ex.SNPloc", snp_file}, {"ex.map", map_file}, {"tr.qua", trait_file}}, {"ex", "tr"},
         "ex.SNPloc", 3, 1, {59}, "ex_trmapjoin.out"},
        {"qtl_interval", {{"ex.maploc", maploc_file}, {"tr.qua", trait_file}}, {"ex", "tr"}, "ex.maploc", 3, 1,
         {64}, "ex_trLodprof.out"},
        {"qtl_permutation", {{"ex.maploc", maploc_file}, {"tr.qua", trait_file}}, {"ex", "tr", "1", "2", "7"},
         "ex.maploc", 3, 1, {64}, ""},
        {"qtl_models", {{"ex_tr.qmm", qmm}}, {"ex_tr", "1", "n"}, "ex_tr.qmm", 3, 2, {59}, "ex_trqmm.out"},
        {"qtl_allele_pair", {{"ex_tr.qmm", qmm}}, {"ex_tr", "1", "1", "5"}, "ex_tr.qmm", 3, 2, {59},
         "ex_trqmm_add.out"},
    };
}

// Sends only the first count answers, each ending in a newline. A count of 0 sends nothing, and a
// count past the list sends every answer, which is why run() defaults to 1000.
std::string join_answers(const std::vector<std::string>& answers, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count && i < answers.size(); ++i) text += answers[i] + "\n";
    return text;
}

// A final newline yields no empty last line: "a\n" gives {"a"}, while "a\n\nb" keeps the middle
// empty line. Empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Ends every line with a newline, so a text that ended in one comes back unchanged after
// split_lines.
std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The stop message: "severe (NN): ..., unit U, file /full/path".
void expect_stop(const run_result& r, const std::set<int>& codes, int unit, const std::string& path,
                 const std::string& what) {
    // Any one of the accepted codes is enough to pass. A unit of 0 or an empty path skips that
    // check, for cases where the output unit is not fixed.
    SCOPED_TRACE(what);
    EXPECT_FALSE(r.timed_out) << "hung";
    EXPECT_EQ(r.signal, 0) << "killed by a signal; stderr: " << r.err;
    EXPECT_NE(r.exit_code, 0) << "exit status 0 after a failure";
    bool code_seen = false;
    for (int c : codes)
        if (r.err.find("severe (" + std::to_string(c) + "): ") != std::string::npos) code_seen = true;
    EXPECT_TRUE(code_seen) << "stderr: " << r.err;
    if (unit > 0) {
        EXPECT_NE(r.err.find("unit " + std::to_string(unit) + ","), std::string::npos) << r.err;
    }
    if (!path.empty()) {
        EXPECT_NE(r.err.find("file " + path), std::string::npos) << r.err;
    }
    // A sanitizer report on stderr fails the case even when the program stopped as expected.
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
}

class robustness : public ::testing::TestWithParam<program_case> {
protected:
    std::string dir;
    void SetUp() override {
        if (!file_exists(std::string(SUITE_BIN_DIR) + "/" + GetParam().program)) GTEST_SKIP() << "not built";
        // The canonical path resolves any symlink in the temp location, so the full path in the
        // stop message can be matched literally.
        dir = fs::canonical(make_temp_dir("robust_" + GetParam().program)).string();
        for (const auto& [name, content] : GetParam().files) write_file(dir + "/" + name, content);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // A 60-second limit per run; hangs show up as timed_out in expect_stop.
    run_result run(std::size_t answers = 1000) {
        const program_case& c = GetParam();
        return run_program(SUITE_BIN_DIR, c.program, dir, join_answers(c.answers, answers), {}, 60);
    }
    std::string main_path() const { return dir + "/" + GetParam().main_input; }
};

TEST_P(robustness, valid_input_runs_to_the_end) {
    run_result r = run();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err.find("severe"), std::string::npos) << r.err;
}

TEST_P(robustness, damaged_main_input_stops_with_its_message) {
    const program_case& c = GetParam();
    std::string valid = c.files.at(c.main_input);
    std::vector<std::string> lines = split_lines(valid);

    struct damage {
        std::string what;
        std::string content;  // empty string with remove = true: no file at all
        bool remove;
        std::set<int> codes;
    };
    // Dropping the last line leaves the header promising one more record than the file holds, e.g.
    // "4 3" with only m1 and m2.
    std::vector<std::string> truncated(lines.begin(), lines.end() - 1);
    std::vector<std::string> lettered = lines;
    // The last character of the chosen line becomes 'x', so "m1 1 0 1 0 1 0" ends in "x".
    lettered[c.bad_item_line].back() = 'x';
    std::vector<std::string> absurd = lines;
    std::vector<std::string> negative = lines;
    // The .qmm header holds one count. The other files hold two, and only the second is spoiled,
    // which keeps the 4.
    if (c.main_input.ends_with(".qmm")) {
        absurd[0] = "2000000000";
        negative[0] = "-3";
    } else {
        absurd[0] = "4 2000000000";
        negative[0] = "4 -3";
    }
    std::vector<damage> damages = {
        {"missing file", "", true, {29}},
        {"empty file", "", false, {24}},
        {"file ending early", join_lines(truncated), false, {24}},
        {"letter where a number belongs", join_lines(lettered), false, c.bad_item_codes},
        {"absurd count in the header", join_lines(absurd), false, {24, 41}},
        {"negative count in the header", join_lines(negative), false, {24, 59}},
    };
    for (const damage& d : damages) {
        // Clears whatever the previous damage left, file or folder, before the next one is
        // written.
        fs::remove_all(main_path());
        if (!d.remove) write_file(main_path(), d.content);
        expect_stop(run(), d.codes, c.main_unit, main_path(), d.what);
    }

    fs::remove_all(main_path());
    fs::create_directory(main_path());
    // A folder opened as the main input may give either code 30 or code 39.
    expect_stop(run(), {30, 39}, c.main_unit, main_path(), "a folder in place of the file");
}

TEST_P(robustness, output_that_cannot_be_written) {
    const program_case& c = GetParam();
    if (c.first_output.empty()) GTEST_SKIP() << "writes only to the console";
    std::string out = dir + "/" + c.first_output;

    fs::create_directory(out);
    // Unit 0 here: the check covers the code and the output path, not a unit number.
    expect_stop(run(), {9, 30}, 0, out, "a folder in place of the output file");
    fs::remove_all(out);

    // Writes to /dev/full fail for lack of space, so the program must report code 38 rather than
    // finish. The path check is skipped because the message may name either the link or its
    // target.
    fs::create_symlink("/dev/full", out);
    expect_stop(run(), {38}, 0, "", "an output on a full device");
    fs::remove(out);

    if (geteuid() != 0) {  // the superuser may write into a read-only folder
        chmod(dir.c_str(), 0555);
        expect_stop(run(), {9, 30}, 0, out, "a read-only folder");
        // Restoring write permission lets TearDown remove the folder.
        chmod(dir.c_str(), 0755);
    }
}

TEST_P(robustness, console_input_ending_at_each_question) {
    const program_case& c = GetParam();
    // Closes the console after 0, 1, and so on up to all but the last answer, so input ends once
    // at each question. Each run must stop with code 24 on unit 5.
    for (std::size_t given = 0; given < c.answers.size(); ++given) {
        run_result r = run(given);
        expect_stop(r, {24}, 5, "", "console closed after " + std::to_string(given) + " answers");
    }
}

// Lines written before a stop stay in the output: the trait echo of the check report is
// written before the map is read.
TEST(robustness_kept_lines, report_lines_survive_a_stop_in_a_later_file) {
    // The map header promises two markers but holds one, so reading the map must stop with code 24
    // on unit 4 after the trait echo has been written.
    if (!file_exists(std::string(SUITE_BIN_DIR) + "/qtl_prepare")) GTEST_SKIP() << "not built";
    std::string dir = fs::canonical(make_temp_dir("robust_kept")).string();
    write_file(dir + "/ex.SNPloc", snp_file);
    write_file(dir + "/tr.qua", trait_file);
    write_file(dir + "/ex.map", "2\nm1                         0.00  1112 1111\n");
    run_result r = run_program(SUITE_BIN_DIR, "qtl_prepare", dir, "ex\ntr\n", {}, 60);
    expect_stop(r, {24}, 4, dir + "/ex.map", "map file ending early");
    std::string report = read_file(dir + "/ex_trmapjoin.out");
    EXPECT_EQ(report.substr(0, 4), "T1  ") << report;
    // The echo writes each value with three decimals and a CRLF ending, in the trait file's order.
    EXPECT_NE(report.find("  10.500\r\n  11.000\r\n   9.750\r\n -99.000\r\n"), std::string::npos) << report;
    fs::remove_all(dir);
}

// Each case is named by its program, so failures read as every_program/robustness.snp_pairwise and
// the like.
INSTANTIATE_TEST_SUITE_P(every_program, robustness, ::testing::ValuesIn(programs()),
                         [](const ::testing::TestParamInfo<program_case>& info) { return info.param.program; });

}  // namespace
