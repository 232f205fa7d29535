// The SNP (.SNPloc) and dosage (.loc) marker-file readers, bad headers and the score check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_fixture.h"
#include "marker_files.h"

namespace {

// Opens the text as an input named m.SNPloc, reads it and closes the input before returning; the
// death-test patterns below match that file name.
marker_scores read_snp(const std::string& text) {
    in_file* in = open_text(text, "m.SNPloc");
    marker_scores d = read_snp_marker_file(in);
    close_input(in);
    return d;
}

// Appends blanks up to n characters, so padded("M1", 30) is M1 and 28 blanks; n must be at least
// s.size(), since the subtraction is unsigned.
std::string padded(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

}  // namespace

// Each text is a header giving the individual count and then the marker count. Each marker follows
// with a name, P1, P2 and one score per individual. In the first row, 3 2 means three individuals
// and two markers, and M1 1 0 0 1 9 gives P1 1, P2 0 and scores 0 1 9.
TEST(MarkerFiles, SnpFileLayoutsReadTheSame) {
    struct row {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        std::vector<int> p1, p2, scores;  // scores column by column
    };
    // Five characters longer than the 30 the reader keeps.
    const std::string name35 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
    const row rows[] = {
        {"one line per marker", "3 2\nM1 1 0 0 1 9\nM2 2 2 0 1 2\n", {"M1", "M2"}, {1, 2}, {0, 2}, {0, 1, 9, 0, 1, 2}},
        {"header on two lines, CR LF ends", "3\r\n2\r\nM1 1 0 0 1 9\r\nM2 2 2 0 1 2\r\n", {"M1", "M2"}, {1, 2},
         {0, 2}, {0, 1, 9, 0, 1, 2}},
        // The rest of the line of the last needed score is skipped, and so is the 7 7.
        {"scores over two lines, surplus skipped", "2 2\nM1 1 0 0\n1 7 7\nM2 0 1 1 0\n", {"M1", "M2"}, {1, 0},
         {0, 1}, {0, 1, 1, 0}},
        {"blank lines and commas", "2 2\n\nM1, 1, 0, 0, 1\n   \nM2 0 1 1 0\n", {"M1", "M2"}, {1, 0}, {0, 1},
         {0, 1, 1, 0}},
        {"long name cut to 30, quoted name with a blank", "1 2\n" + name35 + " 4 0 2\n'M 2' 0 0 0\n",
         {name35.substr(0, 30), "M 2"}, {4, 0}, {0, 0}, {2, 0}},
        // A slash ends the read: what it leaves keeps its zero; r*c repeats a score.
        {"slash and repeat count", "3 2\nM1 1 /\nM2 0 1 3*9\n", {"M1", "M2"}, {1, 0}, {0, 1}, {0, 0, 0, 9, 9, 9}},
        {"no individuals", "0 2\nM1 1 0\nM2 0 4\n", {"M1", "M2"}, {1, 0}, {0, 4}, {}},
        // Far more scores than bytes, but every read is ended by a slash: a valid file.
        {"slashes in a short file", "1000000 2\nM1 1 0 /\nM2 0 1 /\n", {"M1", "M2"}, {1, 0}, {0, 1},
         std::vector<int>(2000000, 0)},
        {"no markers", "5 0\n", {}, {}, {}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const marker_scores d = read_snp(r.text);
        // ASSERT returns from the whole test on a count mismatch, so the next line never indexes
        // past marker_name.
        ASSERT_EQ(d.marker_count, static_cast<int>(r.names.size()));
        for (std::size_t m = 0; m < r.names.size(); ++m) EXPECT_EQ(d.marker_name[m], padded(r.names[m], 30));
        EXPECT_EQ(d.p1_dosage, r.p1);
        EXPECT_EQ(d.p2_dosage, r.p2);
        EXPECT_EQ(d.scores, r.scores);
        // The score vector holds individuals times markers entries; in the slashes row that is
        // 1000000 times 2 zeros the file never wrote.
        EXPECT_EQ(static_cast<int>(d.scores.size()), d.individual_count * d.marker_count);
    }
}

// The dosage reader keeps 40 characters of a name. The 45-character name is cut to 40 and its
// scores 0 1 sit on the next line; short gives P1 2, P2 2 and scores 2 9.
TEST(MarkerFiles, DosageFileKeepsNamesOf40Characters) {
    const std::string name45 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRS";
    in_file* in = open_text("2 2\n" + name45 + " 1 9\n 0 1\nshort 2 2 2 9\n", "m.loc");
    const marker_scores d = read_dosage_marker_file(in);
    close_input(in);
    ASSERT_EQ(d.marker_count, 2);
    EXPECT_EQ(d.individual_count, 2);
    EXPECT_EQ(d.marker_name[0], name45.substr(0, 40));
    EXPECT_EQ(d.marker_name[1], padded("short", 40));
    EXPECT_EQ(d.p2_dosage, (std::vector<int>{9, 2}));
    EXPECT_EQ(d.scores, (std::vector<int>{0, 1, 2, 9}));
}

TEST(MarkerFilesDeathTest, DamagedFilesStopWithTheirMessage) {
    struct row {
        const char* what;
        std::string text;
        const char* message;  // regular expression on standard error
    };
    // The header promises 2147483647 individuals and 1000 markers. Each marker line writes its
    // scores as one repeat of 2147483647 zeros, about 2.1e12 scores in all.
    std::string many_repeats = "2147483647 1000\n";
    for (int m = 0; m < 1000; ++m) many_repeats += "M 0 0 2147483647*0\n";
    // The two rows before the last fail on the counts alone: a million markers against two lines,
    // and 100000000 times 2 scores against a few dozen bytes.
    const row rows[] = {
        {"file ends inside a marker", "3 2\nM1 1 0 0 1 9\nM2 2 2 0\n",
         R"(severe \(24\): end-of-file during read, unit 3, file .*m\.SNPloc)"},
        {"two-word name", "2 1\nMarker one 1 0 2 2\n",
         R"(severe \(59\): list-directed I/O syntax error, unit 3, file .*m\.SNPloc \(line 2, item "one"\))"},
        {"letter for a score", "2 1\nM1 1 0 2 x\n", R"(severe \(59\): .*item "x")"},
        {"negative count", "-3 2\nM1 1 0\nM2 1 0\n", R"(severe \(24\): end-of-file during read, .*negative count -3)"},
        {"more markers than lines", "2 1000000\nM1 1 0 0 1\n", R"(severe \(24\): .*promises 1000000 markers of 2)"},
        {"more scores than bytes", "100000000 2\nM1 1 0 0 1\nM2 1 0 0 1\n", R"(severe \(24\): .*promises 2 markers)"},
        // Written with repeat counts the file is small, but its matrix would not fit anywhere.
        {"arrays too large", many_repeats, R"(severe \(41\): insufficient virtual memory)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // EXPECT_EXIT runs the read in a separate process, which must exit with status 1 and write
        // text matching the pattern to standard error.
        EXPECT_EXIT(read_snp(r.text), testing::ExitedWithCode(1), r.message);
    }
}

// Individual scores may be 0 to 4, or 9 for missing, but parent scores may only be 0 to 4, so a 9
// on P1 is a fault. The message names the marker, its number, the parent or individual, and the
// score.
TEST(MarkerFiles, ScoreCheckNamesTheFirstScoreOutsideTheTable) {
    struct row {
        const char* what;
        std::string text;
        std::vector<std::string> parts;  // all must appear; none means no fault
    };
    const row rows[] = {
        {"all scores valid, 9 missing", "3 2\nM1 1 0 0 1 9\nM2 4 2 4 3 2\n", {}},
        {"missing parent", "3 2\nM1 1 0 0 1 9\nM2 9 2 0 1 2\n", {"marker 2 \"M2\"", "parent P1", "score 9", "0 to 4"}},
        {"parent 5 on P2", "3 1\nM1 1 5 0 1 2\n", {"marker 1 \"M1\"", "parent P2", "score 5"}},
        {"5 for a missing individual", "3 2\nM1 1 0 0 1 9\nLocus_7 2 2 0 5 2\n",
         {"marker 2 \"Locus_7\"", "individual 2", "score 5", "0 to 4, or 9 for missing", "write missing scores as 9"}},
        {"negative individual score", "2 1\nM1 1 1 -1 0\n", {"individual 1", "score -1"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string fault = find_snp_score_fault(read_snp(r.text));
        if (r.parts.empty()) {
            EXPECT_EQ(fault, "");
        }
        for (const std::string& p : r.parts) EXPECT_NE(fault.find(p), std::string::npos) << fault;
        // However many parts it names, the message stays on one line.
        EXPECT_EQ(fault.find('\n'), std::string::npos);
    }
}
