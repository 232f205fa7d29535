// What a newcomer runs into in a first hour, each answered in words rather than by a result that
// looks fine: files of two families, swapped arguments, stems given with their extension,
// stems too long for the dialogue programs, and files cut short by an interrupted run.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

// Four individuals, three SNP markers.
const char* snp_file =
    "4 3\n"
    "m1 1 0 1 0 1 0\n"
    "m2 1 0 1 0 1 9\n"
    "m3 2 0 1 2 0 1\n";

// The mapped-genotype file of two markers for the same four individuals.
const char* maploc_file =
    "    4      2\n"
    "m1                              0.00  1112  1111 1 0 1 0\n"
    "m2                             10.00  1112  1111 1 0 1 9\n";

// One trait, T1, for individuals 1 to 4, matching the four individuals of maploc_file; the value
// lines mix decimals and a bare integer.
const char* traits_of_four = "1\nT1\n1 10.5\n2 11.0\n3 9.75\n4 12\n";
// The same trait with a fifth individual added, so its count disagrees with maploc_file's 4; the
// trait_file_of_another_family case expects that mismatch to be named.
const char* traits_of_five = "1\nT1\n1 10.5\n2 11.0\n3 9.75\n4 12\n5 10\n";

// One scenario: files are written by name into a fresh folder, the program runs there with
// arguments on its command line and answers on standard input, then the outcome and message are
// checked.
struct first_hour_case {
    std::string name;
    std::string program;
    std::map<std::string, std::string> files;
    std::vector<std::string> arguments;
    std::string answers;
    // Whether the run must exit with status 0 or with any other status.
    bool succeeds;
    std::string said;              // text the program writes (console or standard error)
    std::string made;              // a file the run leaves ("" for none)
};

// Lets googletest name a failing instance by its case name instead of printing the struct's bytes.
void PrintTo(const first_hour_case& c, std::ostream* os) { *os << c.name; }

class first_hour : public ::testing::TestWithParam<first_hour_case> {};

TEST_P(first_hour, said_in_words) {
    const first_hour_case& c = GetParam();
    const std::string dir = make_temp_dir("first_hour");
    for (const auto& [name, content] : c.files) write_file(dir + "/" + name, content);
    // The defaults apply: no extra environment and a 120-second limit.
    const run_result r = run_program_with_arguments(SUITE_BIN_DIR, c.program, dir, c.arguments, c.answers);
    // A run ended by a signal fails here whatever succeeds says.
    EXPECT_EQ(r.signal, 0);
    if (c.succeeds) {
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    } else {
        // Only the console goes to the failure message here; standard error is still searched
        // below.
        EXPECT_NE(r.exit_code, 0) << r.out;
    }
    // the dialogue programs' console records wrap at 80 columns, going on after a blank
    std::string out = r.out;
    // Each newline followed by a blank is removed together with that blank, so "abc\n def" becomes
    // "abcdef". The search resumes at the same position, so a record wrapped several times is
    // joined completely.
    for (std::size_t at = out.find("\n "); at != std::string::npos; at = out.find("\n ", at)) out.erase(at, 2);
    // The expected text may come from either stream, because the two outputs are searched as one
    // string.
    EXPECT_NE((out + r.err).find(c.said), std::string::npos) << r.out << r.err;
    // An empty made only skips this check; it does not assert that no file was written.
    if (!c.made.empty()) {
        EXPECT_TRUE(file_exists(dir + "/" + c.made)) << c.made;
    }
    // a stopped qtl_genome leaves nothing
    if (c.program == "qtl_genome" && !c.succeeds) {
        EXPECT_FALSE(file_exists(dir + "/traits_genome.txt"));
    }
}

// Builds a tab-separated table with the header "column\tsample", rows numbered from 1, and CR LF
// line ends; {"A", "B"} gives "column\tsample\r\n1\tA\r\n2\tB\r\n".
std::string names_list(const std::vector<std::string>& names) {
    std::string text = "column\tsample\r\n";
    for (std::size_t i = 0; i < names.size(); ++i) text += std::to_string(i + 1) + "\t" + names[i] + "\r\n";
    return text;
}

// The three qtl_genome cases with individual names differ only in the name lists. B against X at
// row 2 stops the run. Identical lists let it finish and write traits_genome.txt. For
// qtl_interval, C and D swapped at rows 3 and 4 are reported, but the run still succeeds and
// writes fam_trLodprof.out.
INSTANTIATE_TEST_SUITE_P(
    cases, first_hour,
    ::testing::Values(
        first_hour_case{"trait_file_of_another_family", "qtl_genome",
                        {{"traits.qua", traits_of_five}, {"fam_LG1.maploc", maploc_file}},
                        {"--permutations", "0", "--single", "traits.qua", "fam_LG1.maploc"}, "", false,
                        "traits.qua holds 5 individuals and fam_LG1.maploc 4", ""},
        first_hour_case{"same_count_other_names", "qtl_genome",
                        {{"traits.qua", traits_of_four}, {"fam_LG1.maploc", maploc_file},
                         {"traits_individuals.tsv", names_list({"A", "B", "C", "D"})},
                         {"fam_individuals.tsv", names_list({"A", "X", "C", "D"})}},
                        {"--permutations", "0", "--single", "traits.qua", "fam_LG1.maploc"}, "", false,
                        "individual 2 is B in traits_individuals.tsv", ""},
        first_hour_case{"same_names", "qtl_genome",
                        {{"traits.qua", traits_of_four}, {"fam_LG1.maploc", maploc_file},
                         {"traits_individuals.tsv", names_list({"A", "B", "C", "D"})},
                         {"fam_individuals.tsv", names_list({"A", "B", "C", "D"})}},
                        {"--permutations", "0", "--single", "traits.qua", "fam_LG1.maploc"}, "", true, "Trait T1", "traits_genome.txt"},
        // a dialogue program reads on as its dialogue says, and says so
        first_hour_case{"dialogue_program_other_names", "qtl_interval",
                        {{"tr.qua", traits_of_four}, {"fam.maploc", maploc_file},
                         {"tr_individuals.tsv", names_list({"A", "B", "C", "D"})},
                         {"fam_individuals.tsv", names_list({"A", "B", "D", "C"})}},
                        {}, "fam\ntr\n", true, "individual 3 is C in tr_individuals.tsv but D in fam_individuals.tsv",
                        "fam_trLodprof.out"},
        first_hour_case{"swapped_arguments", "qtl_genome",
                        {{"traits.qua", traits_of_four}, {"chr1.maploc", maploc_file}},
                        {"chr1.maploc", "traits.qua"}, "", false, "the arguments look swapped", ""},
        first_hour_case{"stem_with_extension", "snp_map", {{"ex.SNPloc", snp_file}}, {"--one-group", "ex.SNPloc"}, "",
                        true, "ex.SNPloc is taken as the stem ex", "ex.mapout"},
        first_hour_case{"dialogue_stem_with_extension", "snp_grouping", {{"ex.SNPloc", snp_file}}, {}, "ex.SNPloc\n1\n",
                        true, "taken without its extension .SNPloc", "ex.SNPchi"},
        first_hour_case{"grouping_report_cut_short", "snp_map",
                        {{"ex.SNPloc", snp_file}, {"ex.SNPchi", "Grouping of ex.SNPloc\r\n\r\n  1  m1"}}, {"ex"}, "",
                        false, "incomplete, probably an interrupted run", ""},
        first_hour_case{"pair_file_cut_short", "suite_report",
                        {{"ex.SNPpwd", "           3           3\r\n m1                              m2      "}}, {"."},
                        "", true, "incomplete, probably an interrupted run", ""},
        first_hour_case{"stem_too_long_for_the_dialogue_programs", "dosage_import",
                        {{"in.csv", "marker,P1,P2,I1,I2\nm1,1,0,0,1\n"}}, {"in.csv", "a_very_long_family_name"}, "",
                        true, "warning: the stem a_very_long_family_name has 23 characters", "a_very_long_family_name.SNPloc"}));

}  // namespace
