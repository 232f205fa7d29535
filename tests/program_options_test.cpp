// Every program answers --help and --version without starting its run, and refuses an option
// it does not know with one line on standard error and exit status 2.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "run_program.h"

namespace {

struct program_case {
    const char* program;
    const char* help_names;   // a file name or word its --help must mention ("" = only the usage line)
};

// Add a program here when it is added to the suite; a program not built is skipped.
const program_case programs[] = {
    {"snp_pairwise", ".SNPloc"},     {"snp_grouping", ".SNPchi"},          {"snp_distance", ".distmatrix"},
    {"dosage_grouping", ".loc"},     {"dosage_segregation", ".out"},       {"qtl_prepare", ".map"},
    {"qtl_interval", ".maploc"},     {"qtl_permutation", "permutations"},  {"qtl_models", ".qmm"},
    {"qtl_allele_pair", "homologues"}, {"simulate_cross", "--out"},        {"dosage_import", "--traits"},
    {"snp_map", ""},                 {"qtl_genome", ""},                   {"suite_report", ""},
    // the benchmarks in bench/
    {"format_bench", "RECORDS"},     {"read_bench", "LINES"},              {"pairwise_make_family", "FILE"},
    {"pairwise_speed", "--snploc"},  {"pairwise_em_speed", "--repeat"},    {"grouping_speed", ".SNPloc"},
    {"permutation_speed", "STEM_A"}, {"dosage_speed", "dosage_grouping"},  {"interval_speed", "qtl_interval"},
};

// Test names and messages show the program's name.
void PrintTo(const program_case& c, std::ostream* os) { *os << c.program; }

class ProgramOptions : public testing::TestWithParam<program_case> {};

TEST_P(ProgramOptions, HelpVersionAndUnknownOption) {
    const std::string program = GetParam().program;
    if (!file_exists(std::string(SUITE_BIN_DIR) + "/" + program)) GTEST_SKIP() << program << " is not built (yet)";
    const std::string dir = make_temp_dir("options_" + program);
    // a console answer is offered: a program that started its dialogue would take it and go on
    const std::string answers = "example\n";

    const run_result help = run_program_with_arguments(SUITE_BIN_DIR, program, dir, {"--help"}, answers);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("usage: " + program, 0), 0u) << help.out;
    EXPECT_NE(help.out.find(GetParam().help_names), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");

    const run_result version = run_program_with_arguments(SUITE_BIN_DIR, program, dir, {"--version"}, answers);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, program + " " + suite_version() + "\n");
    EXPECT_EQ(version.err, "");

    const run_result unknown = run_program_with_arguments(SUITE_BIN_DIR, program, dir, {"--no-such-option"}, answers);
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err.rfind(program + ": unknown option '--no-such-option'", 0), 0u) << unknown.err;
    EXPECT_EQ(unknown.err.find('\n'), unknown.err.size() - 1) << "one line: " << unknown.err;

    // nothing was opened or written: the folder holds no file besides the console captures
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.size() << " file(s) left, first " << left[0];
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(EveryProgram, ProgramOptions, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<program_case>& info) { return std::string(info.param.program); });

}  // namespace
