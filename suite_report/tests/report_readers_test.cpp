// The report's lenient readers: what they take from each kind of output, and what makes them
// skip a file.
#include <gtest/gtest.h>

#include <cmath>

#include "report_inputs.h"
#include "run_program.h"

namespace {

// The shared fixture folder that the profile, pairwise, grouping and model-report tests below read
// from.
const std::string small = std::string(FIXTURE_DIR) + "/small";

// The map text is fixed-width: the name is cut to 20 characters, the position stands in columns
// 28-33, and the phase digits follow in two groups of four.
TEST(map_reader, positions_phases_and_fixed_column_rules) {
    // positions with a point, without one (two implied decimals), with blanks inside; a blank phase digit
    const std::string text =
        "4\n"
        "a1                           5.00  2111 1112\n"
        "a2                              5  2211 1122\n"
        "a3                          12 34  1 21 1111\n"
        "a_long_name_of_20_chXYZ     40.25  1111 2222\n";
    linkage_map map;
    std::string why;
    ASSERT_TRUE(parse_linkage_map(text, map, why)) << why;
    // The fourth name is cut to its first 20 characters, so the trailing "XYZ" is lost.
    EXPECT_EQ(map.names, (std::vector<std::string>{"a1", "a2", "a3", "a_long_name_of_20_ch"}));
    // A position without a point has two implied decimals ("5" reads as 0.05), and blanks inside
    // the field are dropped ("12 34" reads as 12.34).
    EXPECT_EQ(map.positions, (std::vector<double>{5.0, 0.05, 12.34, 40.25}));
    EXPECT_EQ(map.phases[0], (std::array<int, 8>{2, 1, 1, 1, 1, 1, 1, 2}));
    // The blank second digit of "1 21" is read as phase 0.
    EXPECT_EQ(map.phases[2], (std::array<int, 8>{1, 0, 2, 1, 1, 1, 1, 1}));

    struct bad_case {
        const char* text;
        const char* why;
    };
    // These bad texts end their lines with CRLF, and the expected messages show that the count and
    // the columns are still read past the carriage return.
    const bad_case bad[] = {{"", "its first line is not a marker count"},
                            {"two\r\n", "its first line is not a marker count"},
                            {"2\r\na1                           5.00  2111 1112\r\n", "it promises 2 markers and holds 1 lines"},
                            {"1\r\na1                           5.x0  2111 1112\r\n",
                             "line 2: the position (columns 28-33) is not a number"}};
    // Each bad text must fail with exactly its own message.
    for (const bad_case& c : bad) {
        linkage_map m;
        EXPECT_FALSE(parse_linkage_map(c.text, m, why)) << c.text;
        EXPECT_EQ(why, c.why);
    }
}

TEST(lod_profile_reader, markers_best_fit_and_profile) {
    lod_profile_file file;
    std::string why;
    ASSERT_TRUE(parse_lod_profile_file(read_file(small + "/fx_trLodprof.out"), file, why)) << why;
    EXPECT_EQ(file.marker_names, (std::vector<std::string>{"m1", "m2", "m3"}));
    EXPECT_EQ(file.marker_positions, (std::vector<double>{0, 50, 100}));
    ASSERT_EQ(file.traits.size(), 1u);
    const profile_trait& t = file.traits[0];
    EXPECT_EQ(t.number, 1);
    EXPECT_EQ(t.name, "Yield");
    EXPECT_EQ(t.best_position, 30.0);
    EXPECT_EQ(t.best_lod, 10.0);
    EXPECT_EQ(t.variance_percent, 25.0);
    // 101 profile points end at 100 cM, and index 30, the best position, holds the best LOD of 10.
    ASSERT_EQ(t.positions.size(), 101u);
    EXPECT_EQ(t.positions[100], 100.0);
    EXPECT_EQ(t.lods[30], 10.0);
    EXPECT_EQ(t.lods[15], 5.0);

    // a LOD too wide for its field (asterisks) is no number; the profile goes on after it
    std::string text = read_file(small + "/fx_trLodprof.out");
    // This is the 15 cM record; putting asterisks in its LOD field, as an overflowing field would
    // show, must not stop the reader.
    const std::string record = "  15.00       5.00";
    text.replace(text.find(record), record.size(), "  15.00  *********");
    lod_profile_file starred;
    ASSERT_TRUE(parse_lod_profile_file(text, starred, why)) << why;
    EXPECT_TRUE(std::isnan(starred.traits[0].lods[15]));
    // The starred record is kept as NaN rather than dropped, so the profile keeps all 101 points.
    EXPECT_EQ(starred.traits[0].lods.size(), 101u);

    lod_profile_file other;
    EXPECT_FALSE(parse_lod_profile_file(read_file(small + "/fx.map"), other, why));
    EXPECT_EQ(why, "it does not start with the marker listing of an interval-mapping results file");
}

// The pairs of each map in its own order, matched by name: r above the diagonal, LOD below.
TEST(pairwise_reader, pairs_in_map_order) {
    // The second map reverses the order and holds a name the pairwise file lacks, so matching must
    // go by name and not by position.
    linkage_map forward, backward;
    forward.names = {"m1", "m2", "m3"};
    backward.names = {"m3", "zz", "m1"};
    const std::vector<linkage_map> maps = {forward, backward};
    pairwise_summary summary;
    std::vector<pair_matrix> pairs;
    std::string why;
    ASSERT_TRUE(read_pairwise_file(small + "/fx.SNPpwd", maps, summary, pairs, why)) << why;
    EXPECT_EQ(summary.markers, 3);
    EXPECT_EQ(summary.pairs, 3);
    EXPECT_EQ(summary.pairs_lod3, 1);
    ASSERT_EQ(pairs.size(), 2u);
    // Each map gets a row-major n×n matrix: r above the diagonal (row < column), LOD below it.
    const std::vector<float>& f = pairs[0].values;
    EXPECT_EQ(pairs[0].pairs_found, 3);
    EXPECT_FLOAT_EQ(f[0 * 3 + 1], 0.05f);   // r(m1, m2)
    EXPECT_FLOAT_EQ(f[1 * 3 + 0], 20.0f);   // LOD(m1, m2)
    EXPECT_FLOAT_EQ(f[1 * 3 + 2], 0.30f);   // r(m2, m3)
    EXPECT_FLOAT_EQ(f[2 * 3 + 0], 0.5f);    // LOD(m1, m3)
    const std::vector<float>& b = pairs[1].values;
    EXPECT_EQ(pairs[1].pairs_found, 1);
    // In this map m3 is index 0 and m1 is index 2, so the m1-m3 pair lands in the cells (0,2) and
    // (2,0).
    EXPECT_FLOAT_EQ(b[0 * 3 + 2], 0.45f);   // r(m3, m1), m3 first in this map
    EXPECT_FLOAT_EQ(b[2 * 3 + 0], 0.5f);
    // Cells for a marker with no pair record stay NaN, and pairs_found counts only the matched
    // pairs.
    EXPECT_TRUE(std::isnan(b[0 * 3 + 1]));  // zz has no pair result

    const std::string dir = make_temp_dir("suite_report");
    // The header line is valid, but the next line has no recombination and LOD numbers.
    write_file(dir + "/bad.SNPpwd", "           3           3\r\n m1  oops\r\n");
    EXPECT_FALSE(read_pairwise_file(dir + "/bad.SNPpwd", maps, summary, pairs, why));
    EXPECT_EQ(why, "line 2 is not a pair record");
}

// Duplicate messages at the start of a report, also those wrapped onto two or three lines.
TEST(pairwise_reader, duplicate_messages_counted) {
    // The names are padded to 30 characters, as in the fixed-width report.
    const std::string name5 = "m5" + std::string(28, ' '), name2 = "m2" + std::string(28, ' ');
    // Two Locus messages open the text, one wrapped onto two lines and one onto three; the later
    // "is the same as locus" line after the phase line must not add to the count.
    const std::string text = " Locus            5 " + name5 + " is the same as locus \r\n           2 " + name2 +
                             "\r\n Locus            6 " + name5 + "\r\n is different for one line           from locus " +
                             "           2 \r\n " + name2 + "\r\n\r\n The most likely phase with r < 0.5: configuration    1\r\n" +
                             " is the same as locus (a marker name)\r\n";
    const std::string dir = make_temp_dir("suite_report");
    write_file(dir + "/d.SNPout", text);
    EXPECT_EQ(count_duplicate_messages(dir + "/d.SNPout"), 2);
    // A missing file gives -1, which stays apart from a real count of 0.
    EXPECT_EQ(count_duplicate_messages(dir + "/none.SNPout"), -1);
}

TEST(grouping_reader, names_merges_and_groups) {
    grouping_tree tree;
    std::string why;
    ASSERT_TRUE(parse_grouping_file(read_file(small + "/fx.SNPchi"), tree, why)) << why;
    EXPECT_EQ(tree.names, (std::vector<std::string>{"m1", "m2", "m3"}));
    EXPECT_EQ(tree.heights, (std::vector<double>{0.1, 0.8}));
    // The clusters are numbered with the markers as 1 to 3, and merge 1 makes cluster 4, so merge
    // 2 may join 3 and 4 but not 5.
    EXPECT_EQ(tree.joined, (std::vector<std::array<int, 2>>{{1, 2}, {3, 4}}));
    EXPECT_EQ(tree.group, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(tree.group_count, 2);

    std::string text = read_file(small + "/fx.SNPchi");
    text.replace(text.find("       3     4"), 14, "       3     5");  // cluster 5 is made by no merge before
    grouping_tree bad;
    EXPECT_FALSE(parse_grouping_file(text, bad, why));
    EXPECT_EQ(why, "merge 2 joins clusters that do not exist yet");
}

TEST(model_report_reader, first_row_of_each_display_list) {
    // This reader returns its models directly, with no failure text.
    const std::vector<best_model> models = parse_model_report(read_file(small + "/fx_trqmm.out"));
    ASSERT_EQ(models.size(), 1u);
    EXPECT_EQ(models[0].trait, "Yield");
    EXPECT_EQ(models[0].model, "S27");
    // The model's numbers are kept as the text written in the report.
    EXPECT_EQ(models[0].adjusted_r2, "75.697");
    EXPECT_EQ(models[0].sic, "-89.998");
}

}  // namespace
