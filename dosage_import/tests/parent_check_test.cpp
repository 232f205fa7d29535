// The parents checked against their offspring: scores the parents cannot give, the best pair of
// parental dosages, and what --fix-parents and --max-impossible do to the written files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "import_test_support.h"
#include "parent_check.h"

namespace {

// A family of 20 offspring; each marker given by its called parents and its offspring scores.
struct hand_marker {
    const char* name;
    int p1, p2;
    std::string offspring;   // one digit per individual, 9 missing
};

imported_markers family(const std::vector<hand_marker>& markers) {
    imported_markers m;
    for (std::size_t i = 0; i < markers[0].offspring.size(); ++i) m.offspring.push_back("I" + std::to_string(i + 1));
    for (const hand_marker& h : markers) {
        m.names.push_back(h.name);
        m.lines.push_back(static_cast<long>(m.names.size()) + 1);
        m.p1.push_back(h.p1);
        m.p2.push_back(h.p2);
        for (char c : h.offspring) m.dosages.push_back(static_cast<signed char>(c - '0'));
        ++m.marker_count;
    }
    return m;
}

// 1x0 gives dosages 0 and 1 at 1:1; 2x0 gives 0, 1, 2 at 1:4:1; 3x0 gives 1 and 2 at 1:1.
const std::vector<hand_marker> markers = {
    {"simplex", 1, 0, "01010101010101010101"},            // as called
    {"called3x0", 3, 0, "00000000001111111111"},          // 0:1 at 1:1, the offspring of 1x0 (or 0x1)
    {"one_stray", 1, 0, "01010101010101010103"},          // one score of 3 that 1x0 cannot give
    {"many_stray", 1, 0, "01010101010101343443"},         // six such scores (6 of 20), no better pair
    {"unknown_parent", 9, 0, "01010101010101010101"},     // not checked
};

TEST(ParentCheck, CountsImpossibleScoresAndFindsTheBetterPair) {
    const std::vector<parent_fit> fits = check_parents(family(markers));
    ASSERT_EQ(fits.size(), 5u);
    struct expected {
        int impossible;
        bool far_better;
        int best_p1, best_p2;
    };
    // the nearest of the equally fitting 1x0 and 0x1 to the called 3x0 is 1x0
    const expected e[] = {{0, false, 1, 0}, {10, true, 1, 0}, {1, false, 1, 0}, {6, false, 0, 0}, {0, false, 9, 9}};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(markers[k].name);
        EXPECT_TRUE(fits[k].checked);
        EXPECT_EQ(fits[k].impossible, e[k].impossible);
        EXPECT_EQ(fits[k].lod_better >= better_pair_lod, e[k].far_better) << fits[k].lod_better;
        if (e[k].far_better) {
            EXPECT_EQ(fits[k].best_p1, e[k].best_p1);
            EXPECT_EQ(fits[k].best_p2, e[k].best_p2);
        }
    }
    EXPECT_EQ(fits[0].lod_better, 0.0);   // the called pair is the best one
    EXPECT_STREQ(fits[0].status, "OK");
    EXPECT_EQ(fits[1].p < 0.001, true);   // 3x0 gives dosage 0 only by double reduction, rarely
    EXPECT_FALSE(fits[4].checked);
}

TEST(ParentCheck, PairLikelihoodByHand) {
    // 10 offspring of dosage 0 and 10 of dosage 1 under 1x0: each class 0.98 * 0.5 + 0.02 / 5
    const pair_class_table table = make_pair_class_table();
    const double count[5] = {10, 10, 0, 0, 0};
    EXPECT_NEAR(pair_log_likelihood(table, count, 1, 0), 20 * std::log10(0.494), 1e-12);
    // under 0x0 every offspring is 0: a 1 only as an error share 0.004
    EXPECT_NEAR(pair_log_likelihood(table, count, 0, 0), 10 * std::log10(0.984) + 10 * std::log10(0.004), 1e-12);
}

// The hand-made family as a dosage table, with an annotation column the importer does not know
// by name before the first individual.
std::string table_text() {
    std::string text = "marker,P1,P2,Position_bp";
    for (int i = 1; i <= 20; ++i) text += ",I" + std::to_string(i);
    text += "\n";
    long position = 1000;
    for (const hand_marker& h : markers) {
        if (h.p1 == 9) continue;
        text += std::string(h.name) + "," + std::to_string(h.p1) + "," + std::to_string(h.p2) + "," +
                std::to_string(position += 1000);
        for (char c : h.offspring) text += std::string(",") + c;
        text += "\n";
    }
    return text;
}

struct import_case {
    std::vector<std::string> options;
    std::vector<std::string> kept;                 // marker names of the .SNPloc, in order
    std::vector<std::pair<int, int>> parents;      // their parental dosages
    int missing_in_one_stray;                      // 9s in the marker one_stray
};

TEST(ParentCheck, FixParentsAndMaxImpossibleInTheWrittenFiles) {
    const import_case cases[] = {
        // the report lists, the files stay as read
        {{}, {"simplex", "called3x0", "one_stray", "many_stray"}, {{1, 0}, {3, 0}, {1, 0}, {1, 0}}, 0},
        {{"--fix-parents"}, {"simplex", "called3x0", "one_stray", "many_stray"}, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, 0},
        // 1 of 20 set missing; 6 of 20 is more than 0.25 allows: dropped
        {{"--fix-parents", "--max-impossible", "0.25"}, {"simplex", "called3x0", "one_stray"}, {{1, 0}, {1, 0}, {1, 0}}, 1},
        // without the fix, the 3x0 marker's 10 impossible scores drop it too
        {{"--max-impossible", "0.05"}, {"simplex", "one_stray"}, {{1, 0}, {1, 0}}, 1},
        {{"--max-impossible", "0"}, {"simplex"}, {{1, 0}}, 0},
    };
    for (const import_case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? std::string("no options") : c.options[0] + (c.options.size() > 1 ? " " + c.options.back() : ""));
        const std::string dir = make_temp_dir("parent_check");
        write_file(dir + "/fam.csv", table_text());
        std::vector<std::string> arguments = c.options;
        arguments.push_back("fam.csv");
        arguments.push_back("fam");
        const run_result r = run_import(dir, arguments);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_NE(r.out.find("columns taken as marker annotations, not individuals: Position_bp"), std::string::npos) << r.out;
        const written_marker_file f = read_marker_file(dir + "/fam.SNPloc");
        EXPECT_EQ(f.individuals, 20);
        ASSERT_EQ(f.markers.size(), c.kept.size());
        for (std::size_t k = 0; k < c.kept.size(); ++k) {
            EXPECT_EQ(f.markers[k].name, c.kept[k]);
            EXPECT_EQ(f.markers[k].p1, c.parents[k].first) << c.kept[k];
            EXPECT_EQ(f.markers[k].p2, c.parents[k].second) << c.kept[k];
            if (c.kept[k] == "one_stray") {
                EXPECT_EQ(std::count(f.markers[k].dosages.begin(), f.markers[k].dosages.end(), 9), c.missing_in_one_stray);
            }
        }
        const std::string report = crlf_to_lf(read_file(dir + "/fam_import.txt"));
        EXPECT_NE(report.find("columns taken as marker annotations, not individuals: Position_bp"), std::string::npos);
        EXPECT_EQ(report_count(report, "markers with offspring scores the parents cannot give: "), 3);
        EXPECT_EQ(report_count(report, "(log10 likelihood ratio 3 or more): "), 1);
        const std::size_t at = report.find("  called3x0  3x0  10/20  ");
        ASSERT_NE(at, std::string::npos) << report;
        EXPECT_NE(report.substr(at, report.find('\n', at) - at).find("  1x0  "), std::string::npos) << report;
        std::filesystem::remove_all(dir);
    }
}

TEST(ParentCheck, AnnotationColumnsGivenByNumber) {
    const std::string dir = make_temp_dir("annotation");
    // "2" in Contig could be a dosage: only --annotation-columns tells
    write_file(dir + "/fam.csv", "marker,P1,P2,Contig,Score,I1,I2\nm1,1,0,2,x,0,1\nm2,1,0,3,y,1,0\n");
    run_result r = run_import(dir, {"fam.csv", "fam"});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("--annotation-columns"), std::string::npos) << r.err;
    r = run_import(dir, {"--annotation-columns", "2", "fam.csv", "fam"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/fam.SNPloc")), "2 2\nm1 1 0 0 1\nm2 1 0 1 0\n");
    EXPECT_NE(r.out.find("not individuals: Contig, Score"), std::string::npos) << r.out;
    std::filesystem::remove_all(dir);
}

}  // namespace
