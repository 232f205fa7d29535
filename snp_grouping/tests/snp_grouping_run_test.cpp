// snp_grouping run end to end on families whose distances are exact: whole report files and
// the console dialogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pattern_family.h"
#include "run_program.h"

namespace fs = std::filesystem;
using namespace pattern_family;

namespace {

// m1 and m3 follow X, m2 and m4 follow Z: D(1,3) = D(2,4) = 0, every other distance 0.99.
// Step 1 joins 2 and 4 (the later of the two zero pairs in scan order), step 2 joins 1 and 3,
// step 3 joins clusters 5 and 6 at (0.99 + 0.99) / 2 = 0.99.
const std::vector<marker> interleaved = {{"m1", 1, 2, 'X'}, {"m2", 2, 1, 'Z'}, {"m3", 0, 3, 'X'}, {"m4", 3, 0, 'Z'}};

// Every report line ends in CR LF, so each expected report line is built with this. The console
// dialogue, in contrast, is compared with plain "\n" endings.
std::string line(const std::string& text) { return text + "\r\n"; }

// Each marker line holds its 1-based number right-aligned in 6 columns, the name padded to 30,
// then the two parental dosages with fixed spacing between them.
std::string parental_listing(const std::vector<marker>& markers) {
    std::string text = line(" Parental phenotypes");
    for (std::size_t m = 0; m < markers.size(); ++m)
        text += line(int_field(m + 1, 6) + "  " + name30(markers[m].name) + "  " + std::to_string(markers[m].p1) +
                     "    " + std::to_string(markers[m].p2));
    return text;
}

// A blank line and the title come first, then one preformatted line per step. With no steps, as
// for a single marker, only the blank line and the title remain.
std::string merge_list(const std::vector<std::string>& steps) {
    std::string text = line("") + line(" Average linkage clustering");
    for (const std::string& s : steps) text += line(s);
    return text;
}

// The block of one group: the group shaped as a marker file of its own.
std::string group_block(int g, const std::vector<marker>& members) {
    // The header shows the group number right-aligned in 12, then the individuals and the member
    // count in width 4 each. Each member follows as a name line and a line of two-wide fields:
    // first the two dosages, then its 128 scores.
    std::string text = line("") + line(" Linkage group " + int_field(g, 12));
    text += line(int_field(individuals, 4) + "    " + int_field(members.size(), 4));
    for (const marker& m : members) {
        text += line(" " + name30(m.name));
        std::string scores = int_field(m.p1, 2) + int_field(m.p2, 2);
        for (int k = 0; k < individuals; ++k) scores += int_field(score(m.pattern, k), 2);
        text += line(scores);
    }
    return text;
}

// Each marker gets its 1-based number in width 5, the padded name, and its group label in width 3.
std::string final_grouping(const std::vector<marker>& markers, const std::vector<int>& labels) {
    std::string text = line("") + line(" Final grouping");
    for (std::size_t m = 0; m < markers.size(); ++m)
        text += line(" " + int_field(m + 1, 5) + "  " + name30(markers[m].name) + "    " + int_field(labels[m], 3));
    return text;
}

// Each run gets its own temporary directory, removed with all its contents when the object goes
// out of scope. No input or report file is left behind for the next run.
struct run_dir {
    std::string path = make_temp_dir("snp_grouping");
    ~run_dir() { fs::remove_all(path); }
};

// The whole tree is listed whatever number of groups is asked for, so these lines are shared by
// every row. Each line holds the step number, the height to 16 decimals, and the two joined
// identifiers.
const std::vector<std::string> interleaved_steps = {
    "     1    0.0000000000000000       2     4",
    "     2    0.0000000000000000       1     3",
    "     3    0.9900000000000000       5     6",
};

TEST(snp_grouping_run, report_for_each_number_of_groups) {
    const marker &m1 = interleaved[0], &m2 = interleaved[1], &m3 = interleaved[2], &m4 = interleaved[3];
    struct row {
        const char* answer;
        std::vector<std::vector<marker>> groups;  // members in marker order
        std::vector<int> labels;
    };
    // With 3 groups only step 1 (joining 2 and 4) stays below the cut, so m1, {m2, m4} and m3 get
    // labels 1, 2 and 3. Group numbers go by lowest marker, and members are listed in marker
    // order.
    const std::vector<row> rows = {
        {"1", {{m1, m2, m3, m4}}, {1, 1, 1, 1}},
        {"2", {{m1, m3}, {m2, m4}}, {1, 2, 1, 2}},
        {"3", {{m1}, {m2, m4}, {m3}}, {1, 2, 3, 2}},
        {"4", {{m1}, {m2}, {m3}, {m4}}, {1, 2, 3, 4}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string("groups ") + r.answer);
        run_dir dir;
        write_file(dir.path + "/family.SNPloc", snp_file(interleaved));
        // Standard input answers the stem prompt and then the groups prompt, one answer per line.
        // The stem "family" names both family.SNPloc and family.SNPchi.
        run_result run = run_program(SUITE_BIN_DIR, "snp_grouping", dir.path, std::string("family\n") + r.answer + "\n");
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::string expected = parental_listing(interleaved) + merge_list(interleaved_steps);
        for (std::size_t g = 0; g < r.groups.size(); ++g) expected += group_block(static_cast<int>(g) + 1, r.groups[g]);
        expected += final_grouping(interleaved, r.labels);
        EXPECT_EQ(read_file(dir.path + "/family.SNPchi"), expected);
    }
}

TEST(snp_grouping_run, console_dialogue_asks_again_for_a_number_of_groups_out_of_range) {
    run_dir dir;
    write_file(dir.path + "/family.SNPloc", snp_file(interleaved));
    // With four markers, 0 and 5 lie outside 1..4. Each is refused and the question is asked
    // again, so three prompts appear before 2 is accepted.
    run_result run = run_program(SUITE_BIN_DIR, "snp_grouping", dir.path, "family\n0\n5\n2\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string ask = " Input number of groups\n";
    const std::string refuse = " Number of groups must be between 1 and 4\n";
    std::string expected = " Input file name (file.SNPloc, max 12 characters)\n"
                           "maximum:            8\n" +
                           ask + refuse + ask + refuse + ask + " Number of groups            2\n";
    for (int p = 1; p <= 6; ++p) expected += "position: " + int_field(p, 12) + "\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
}

// A marker with only missing scores is at 0.99 from every other; the two X markers join at 0.
// With a 12-character stem the name is built whole.
TEST(snp_grouping_run, marker_with_only_missing_scores) {
    const std::vector<marker> markers = {{"x1", 1, 0, 'X'}, {"x2", 1, 0, 'X'}, {"missing", 1, 0, 'M'}};
    run_dir dir;
    write_file(dir.path + "/abcdefghijkl.SNPloc", snp_file(markers));
    // The typed stem has 16 characters but only abcdefghijkl.SNPloc exists, so the run must read
    // and write under the first 12 characters.
    run_result run = run_program(SUITE_BIN_DIR, "snp_grouping", dir.path, "abcdefghijklmnop\n2\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Step 2 joins marker 3 with cluster 4 (markers 1 and 2) at 0.99. That is the average of its
    // two 0.99 distances to x1 and x2.
    std::string expected = parental_listing(markers) +
                           merge_list({"     1    0.0000000000000000       1     2",
                                       "     2    0.9900000000000000       3     4"}) +
                           group_block(1, {markers[0], markers[1]}) + group_block(2, {markers[2]}) +
                           final_grouping(markers, {1, 1, 2});
    EXPECT_EQ(read_file(dir.path + "/abcdefghijkl.SNPchi"), expected);
}

TEST(snp_grouping_run, one_marker) {
    // A single marker gives no merge steps, and it forms group 1 by itself.
    const std::vector<marker> markers = {{"only", 2, 2, 'X'}};
    run_dir dir;
    write_file(dir.path + "/one.SNPloc", snp_file(markers));
    run_result run = run_program(SUITE_BIN_DIR, "snp_grouping", dir.path, "one\n1\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_file(dir.path + "/one.SNPchi"),
              parental_listing(markers) + merge_list({}) + group_block(1, markers) + final_grouping(markers, {1}));
}

TEST(snp_grouping_run, score_outside_the_code_table_stops_the_run) {
    run_dir dir;
    std::string text = snp_file(interleaved);
    // The search text is m2's name, dosages and first score, Z(0) = 0. That score becomes 5.
    text.replace(text.find("m2 2 1 0"), 8, "m2 2 1 5");
    write_file(dir.path + "/family.SNPloc", text);
    run_result run = run_program(SUITE_BIN_DIR, "snp_grouping", dir.path, "family\n2\n");
    // The failure message must name the marker by 1-based number and name, give the bad score and
    // give the input file.
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("marker 2 \"m2\""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("score 5"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("family.SNPloc"), std::string::npos) << run.err;
    // Stopped before any test: the report holds no clustering.
    EXPECT_EQ(read_file(dir.path + "/family.SNPchi").find("Average linkage"), std::string::npos);
}

}  // namespace
