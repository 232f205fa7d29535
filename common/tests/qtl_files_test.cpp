// The trait, map, mapped-genotype and QTL model input files: reading, writing and bad headers.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "qtl_files.h"

namespace {

// Appends blanks until s has n characters; n must be at least s.size() because the subtraction is
// unsigned.
std::string padded(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// The name length and individual count come from the caller, not the file; the input is named
// t.qua, which the death-test patterns match.
trait_data read_traits(const std::string& text, int name_length, int individuals) {
    in_file* in = open_text(text, "t.qua");
    trait_data t = read_trait_file(in, name_length, individuals);
    close_input(in);
    return t;
}

// Each reader helper opens its text under the file name its death-test pattern expects, reads it,
// and closes the input before returning.
std::vector<map_marker> read_map(const std::string& text) {
    in_file* in = open_text(text, "g.map");
    std::vector<map_marker> m = read_map_file(in);
    close_input(in);
    return m;
}

mapped_genotypes read_maploc(const std::string& text) {
    in_file* in = open_text(text, "g.maploc");
    mapped_genotypes g = read_mapped_genotype_file(in);
    close_input(in);
    return g;
}

model_input read_qmm(const std::string& text) {
    in_file* in = open_text(text, "g.qmm");
    model_input m = read_model_input_file(in);
    close_input(in);
    return m;
}

// The 36 QTL genotypes, P1 pair outer.
std::array<std::array<int, 4>, 36> genotype_table() {
    // The six pairs of homologues 1 to 4 make the P1 pairs, and the same pairs shifted by 4 make
    // the P2 pairs. Entry 6a+b joins P1 pair a with P2 pair b, so entry 6 is 1 3 5 6 and entry 35
    // is 3 4 7 8.
    const int p1[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    std::array<std::array<int, 4>, 36> t{};
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) t[6 * a + b] = {p1[a][0], p1[a][1], p1[b][0] + 4, p1[b][1] + 4};
    return t;
}

}  // namespace

// A trait file holds a trait count, then the names over as many lines as they need. One group per
// individual follows, each an identifier and then one value per trait. Only the requested number
// of groups is read, and names are cut or padded to name_length.
TEST(TraitFile, NamesAndGroups) {
    struct row {
        const char* what;
        std::string text;
        int name_length, individuals;
        std::vector<std::string> names;
        std::vector<int> ids;
        std::vector<double> values;
    };
    // In the first row, 1E1 and 3.5D0 read as 10 and 3.5, so both E and D exponents are accepted.
    const row rows[] = {
        // The names span two lines; the first group starts on the line after the last name.
        {"names over two lines", "3\nT1 T2\nT3\n1 1.5 2 -99\n2 0.25 1E1 3.5D0\n", 20, 2, {"T1", "T2", "T3"},
         {1, 2}, {1.5, 2, -99, 0.25, 10, 3.5}},
        {"extra groups not read", "1\nYield\n7 1\n8 2\n9 3\n10 4\n", 20, 2, {"Yield"}, {7, 8}, {1, 2}},
        {"quoted name, cut to the length", "2\n'plant height' height_at_flowering_in_cm\n1 3 4\n", 20, 1,
         {"plant height", "height_at_flowering_"}, {1}, {3, 4}},
        {"names of 30", "1\nheight_at_flowering_in_cm_2024_x\n1 3\n", 30, 1, {"height_at_flowering_in_cm_2024"},
         {1}, {3}},
        {"no individuals", "1\nT1\n", 20, 0, {"T1"}, {}, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const trait_data t = read_traits(r.text, r.name_length, r.individuals);
        EXPECT_EQ(t.trait_count, static_cast<int>(r.names.size()));
        EXPECT_EQ(t.individual_count, r.individuals);
        ASSERT_EQ(t.trait_name.size(), r.names.size());
        for (std::size_t i = 0; i < r.names.size(); ++i) EXPECT_EQ(t.trait_name[i], padded(r.names[i], r.name_length));
        EXPECT_EQ(t.identifier, r.ids);
        EXPECT_EQ(t.values, r.values);
    }
}

TEST(MapFile, FixedColumns) {
    // Columns: name 1-20, position 28-33, P1 phase 36-39, P2 phase 41-44.
    struct row {
        const char* what;
        std::string line;
        std::string name;
        double position;
        std::array<int, 8> phase;
    };
    // Columns 21 to 27 are skipped even when not blank. A position with no point has two implied
    // decimals, so 5 reads as 0.05 and 1234 as 12.34. Blank or missing phase columns read as 0.
    const row rows[] = {
        {"full record", "snp_0001            xxxxxxx 12.50  1122 1211", "snp_0001", 12.5, {1, 1, 2, 2, 1, 2, 1, 1}},
        {"three blanks and 5.0", "M2                            5.0  2222 1111", "M2", 5.0, {2, 2, 2, 2, 1, 1, 1, 1}},
        {"implied decimals", "M3                              5  1112 1112", "M3", 0.05, {1, 1, 1, 2, 1, 1, 1, 2}},
        {"implied decimals 1234", "M4                           1234  1112 1112", "M4", 12.34, {1, 1, 1, 2, 1, 1, 1, 2}},
        {"blank phase columns and short line", "M5                          10.00  1 2", "M5", 10.0,
         {1, 0, 2, 0, 0, 0, 0, 0}},
        {"name of 25 keeps 20", "abcdefghijklmnopqrstuvwxy    7.25  1122 2211", "abcdefghijklmnopqrst", 7.25,
         {1, 1, 2, 2, 2, 2, 1, 1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each record is wrapped as a one-marker map: a count line of 1, then the line.
        const std::vector<map_marker> m = read_map("1\n" + r.line + "\n");
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].name, padded(r.name, 20));
        EXPECT_DOUBLE_EQ(m[0].position, r.position);
        EXPECT_EQ(m[0].phase, r.phase);
    }
    // A count of 0 gives an empty list.
    EXPECT_TRUE(read_map("0\n").empty());
}

TEST(MappedGenotypeFile, WrittenRecords) {
    output_fixture f = open_text_output("g.maploc");
    // The header holds the individual count, then the marker count, right-aligned in 5 and 7
    // columns.
    write_mapped_genotype_header(f.out, 3, 2);
    const int scores1[3] = {2, 1, 9};
    const int scores2[3] = {0, 10, 4};
    // This overload takes no layout; the next call passes mapped_genotype_layout(3), and both
    // records come out in the same shape.
    write_mapped_genotype_marker(f.out, "M1", 0.0, {1, 1, 2, 2, 1, 2, 1, 1}, scores1, 3);
    const record_layout layout = mapped_genotype_layout(3);
    write_mapped_genotype_marker(f.out, layout, "abcdefghijklmnopqrstuvwxy", 112.375, {2, 2, 2, 2, 1, 1, 1, 1},
                                 scores2, 3);
    const std::string expected =
        "    3      2\r\n"
        "M1                              0.00  1122  1211 2 1 9\r\n"
        // 112.375 is an exact tie and rounds to the even digit; 10 overflows its column.
        "abcdefghijklmnopqrstuvwxy     112.38  2222  1111 0 * 4\r\n";
    EXPECT_EQ(finish_output(f), expected);
    // The length is 36 columns for name and position, 12 for the two phase groups, and 2 for each
    // of the three scores, one blank and one digit each.
    EXPECT_EQ(std::string("M1                              0.00  1122  1211 2 1 9").size(), 54u);
}

TEST(MappedGenotypeFile, RoundTripKeepsTwentyCharactersOfTheName) {
    output_fixture f = open_text_output("g.maploc");
    write_mapped_genotype_header(f.out, 4, 2);
    const record_layout layout = mapped_genotype_layout(4);
    const int s1[4] = {0, 1, 2, 9}, s2[4] = {4, 3, 9, 0};
    // The 25-character name is written whole, but the reader keeps only its first 20.
    write_mapped_genotype_marker(f.out, layout, "abcdefghijklmnopqrstuvwxy", 0.0, {1, 1, 1, 2, 1, 1, 2, 2}, s1, 4);
    write_mapped_genotype_marker(f.out, layout, "m2", 37.5, {1, 2, 2, 2, 2, 2, 2, 2}, s2, 4);
    const std::string text = finish_output(f);

    const mapped_genotypes g = read_maploc(text);
    EXPECT_EQ(g.individual_count, 4);
    ASSERT_EQ(g.marker_count, 2);
    EXPECT_EQ(g.marker_name[0], "abcdefghijklmnopqrst");
    EXPECT_EQ(g.marker_name[1], padded("m2", 20));
    EXPECT_EQ(g.position, (std::vector<double>{0.0, 37.5}));
    EXPECT_EQ(g.phase[0], (std::array<int, 8>{1, 1, 1, 2, 1, 1, 2, 2}));
    EXPECT_EQ(g.phase[1], (std::array<int, 8>{1, 2, 2, 2, 2, 2, 2, 2}));
    // Scores come back marker after marker, four individuals each.
    EXPECT_EQ(g.scores, (std::vector<int>{0, 1, 2, 9, 4, 3, 9, 0}));
}

TEST(MappedGenotypeFile, FreeFormHeaderAndShortLines) {
    // The header is free-form (here on two lines); a record that stops early reads as zeros.
    const mapped_genotypes g = read_maploc("2\n2\nM1                              1.00  1122  1211 2 1\nM2\n");
    EXPECT_EQ(g.individual_count, 2);
    ASSERT_EQ(g.marker_count, 2);
    EXPECT_EQ(g.position, (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(g.phase[1], (std::array<int, 8>{}));
    // M1's two scores fill both individuals; the bare M2 line gives only a name, so its position,
    // phases and both scores stay zero.
    EXPECT_EQ(g.scores, (std::vector<int>{2, 1, 0, 0}));
}

TEST(ModelInputFile, WrittenRecordsAndRoundTrip) {
    model_input m;
    m.trait_count = 2;
    m.trait_name = {"T1", "a_name_longer_than_twenty"};
    m.homologues = genotype_table();
    // The 72 means give one per trait for each of the 36 genotypes, stored as means[2 * g +
    // trait].
    m.means.resize(72);
    for (int g = 0; g < 36; ++g) {
        // Genotype 6 gets 10.5 + 1.5 = 12.0 and -3.25 - 6 = -9.25, the values on its written line.
        m.means[2 * g] = 10.5 + g * 0.25;
        m.means[2 * g + 1] = -3.25 - g;
    }
    m.means[71] = 1e18;  // does not fit 22 columns with 4 decimals

    output_fixture f = open_text_output("g.qmm");
    write_model_input_file(f.out, m);
    const std::string text = finish_output(f);

    std::vector<std::string> lines;
    // Splits the text at each CR LF; the assertion fails if any text follows the last line end.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // The 38 lines are the trait count, the heading with C1 to C4 and the names, then one line per
    // genotype.
    ASSERT_EQ(lines.size(), 38u);
    EXPECT_EQ(lines[0], "           2");
    // The second name is cut to its first 20 characters in the heading.
    EXPECT_EQ(lines[1], "C1 C2 C3 C4   T1                    a_name_longer_than_t");
    EXPECT_EQ(lines[2], "  1  2  5  6                 10.5000               -3.2500");
    EXPECT_EQ(lines[8], "  1  3  5  6                 12.0000               -9.2500");
    // Genotype 35 is 3 4 7 8, with first mean 10.5 + 35 × 0.25 = 19.25; the 1e18 mean becomes 22
    // stars.
    EXPECT_EQ(lines[37], "  3  4  7  8                 19.2500" + std::string(22, '*'));

    // Replaced by a value that fits, so the read-back means can equal what was written.
    m.means[71] = -38.25;
    output_fixture f2 = open_text_output("h.qmm");
    write_model_input_file(f2.out, m);
    const model_input back = read_qmm(finish_output(f2));
    EXPECT_EQ(back.trait_count, 2);
    // Names read back at 20 characters, with T1 padded and the long one cut.
    EXPECT_EQ(back.trait_name, (std::vector<std::string>{padded("T1", 20), "a_name_longer_than_t"}));
    EXPECT_EQ(back.homologues, m.homologues);
    EXPECT_EQ(back.means, m.means);
}

TEST(QtlFilesDeathTest, DamagedFilesStopWithTheirMessage) {
    struct row {
        const char* what;
        // Captureless lambdas convert to this function pointer, so one table holds all four
        // readers.
        void (*read)(const std::string&);
        std::string text;
        const char* message;
    };
    // Trait files are read with names of 20 and three individuals.
    const auto traits = [](const std::string& t) { read_traits(t, 20, 3); };
    const auto map = [](const std::string& t) { read_map(t); };
    const auto maploc = [](const std::string& t) { read_maploc(t); };
    const auto qmm = [](const std::string& t) { read_qmm(t); };
    // The letter row fails with a conversion error, 64, rather than end-of-file. The
    // 2147483640-individual maploc fails for lack of memory even though M1 alone is a legal short
    // record.
    const row rows[] = {
        {"fewer trait groups than individuals", traits, "1\nT1\n1 2\n2 3\n", R"(severe \(24\): end-of-file .*t\.qua)"},
        // Three slashes can cut three of the four reads short; the fourth needs all its items.
        {"trait count beyond the file despite slashes", traits, "4000000\n/\n1 /\n2 /\n3 5\n",
         R"(severe \(24\): .*promises 4000000 traits for 3 individuals)"},
        {"negative trait count", traits, "-1\nT1\n1 2\n2 3\n3 4\n", R"(severe \(24\): .*negative count -1)"},
        {"map shorter than its count", map, "3\nM1                            5.0  2222 1111\n",
         R"(severe \(24\): .*promises 3 map markers)"},
        {"letter in a map position", map, "1\nM1                            5.x  2222 1111\n",
         R"(severe \(64\): input conversion error, unit 3, file .*g\.map)"},
        {"negative marker count", maploc, "3 -2\n", R"(severe \(24\): .*negative count -2)"},
        // Short records are legal (they read as zeros), but no record can hold this many scores.
        {"maploc with more individuals than a record can hold", maploc, "2147483640 1\nM1\n",
         R"(severe \(41\): insufficient virtual memory)"},
        {"maploc shorter than its count", maploc, "3 2\nM1                              0.00  1122  1211 2 1 9\n",
         R"(severe \(24\): .*g\.maploc)"},
        {"model input with too many traits", qmm, "100000\nC1 C2 C3 C4 T1\n", R"(severe \(24\): .*promises 100000 traits)"},
        {"model input cut short", qmm, "1\nC1 C2 C3 C4 T1\n  1  2  5  6   1.0\n", R"(severe \(24\): .*g\.qmm)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each damaged file must end the process with status 1 and a message matching the row's
        // pattern on standard error.
        EXPECT_EXIT(r.read(r.text), testing::ExitedWithCode(1), r.message);
    }
}
