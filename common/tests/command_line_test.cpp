// Command-line options, staged outputs and tab-separated rows: the pieces every new program
// shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "stop.h"
#include "text_child.h"
#include "tsv_table.h"

namespace {

// The parser knows only these two names: "seed" takes a value and "one-group" is a bare flag, so
// any other option name is reported as unknown.
const known_option known_options[] = {{"seed", true}, {"one-group", false}};

// Runs the parser in a child on the given arguments; the child prints what it parsed.
child_result parse_in_child(std::vector<std::string> args) {
    const std::string dir = scratch_dir("options");
    // The parsing runs in a child because the --help, --version and error cases below end the
    // process, with status 0 or 2. The arguments are captured by value in a mutable lambda, so
    // a.data() gives writable pointers that stay valid during the parse.
    return run_child(dir, "", [args]() mutable {
        std::vector<char*> argv{const_cast<char*>("prog")};
        for (std::string& a : args) argv.push_back(a.data());
        // The cases below accept exactly one positional: with none the parser reports "missing
        // argument", and a second one gives "unexpected argument 'b'".
        const command_options o =
            parse_command_line(static_cast<int>(argv.size()), argv.data(), "prog", known_options, "usage: prog STEM", 1, 1);
        // When --seed is absent the value is 7, and it must lie from 0 to 100, so "101" is
        // rejected.
        std::printf("seed=%lld flag=%d stem=%s\n", option_integer(o, "seed", 7, 0, 100), has_option(o, "one-group") ? 1 : 0,
                    o.positional[0].c_str());
        // The flush gets the line into the captured output even if the child ends without flushing
        // stdio.
        std::fflush(stdout);
    });
}

TEST(CommandLine, OptionsValuesAndErrors) {
    struct expected_case {
        std::vector<std::string> args;
        int status;
        std::string out_part;
        std::string err_part;
    };
    // Each case gives the exit status and a part that must appear in stdout and in stderr. After
    // "--", "--odd" is taken as the stem, and "1x" fails as a whole.
    const std::vector<expected_case> cases = {
        {{"stem"}, 0, "seed=7 flag=0 stem=stem", ""},
        {{"--seed", "12", "stem", "--one-group"}, 0, "seed=12 flag=1 stem=stem", ""},
        {{"--seed=3", "--", "--odd"}, 0, "seed=3 flag=0 stem=--odd", ""},
        {{"--help"}, 0, "usage: prog STEM", ""},
        {{"--version"}, 0, std::string("prog ") + suite_version(), ""},
        {{"--frobnicate", "stem"}, 2, "", "prog: unknown option '--frobnicate'"},
        {{"-x", "stem"}, 2, "", "unknown option '-x'"},
        {{"stem", "--seed"}, 2, "", "'--seed' needs a value"},
        {{"--seed", "101", "stem"}, 2, "", "--seed must be a whole number from 0 to 100, not '101'"},
        {{"--seed", "1x", "stem"}, 2, "", "not '1x'"},
        {{"--one-group=yes", "stem"}, 2, "", "takes no value"},
        {{}, 2, "", "missing argument"},
        {{"a", "b"}, 2, "", "unexpected argument 'b'"},
    };
    for (const expected_case& c : cases) {
        const child_result r = parse_in_child(c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << label;
        // find("") returns 0, so an empty expected part matches any output.
        EXPECT_NE(r.out.find(c.out_part), std::string::npos) << label << ": " << r.out;
        EXPECT_NE(r.err.find(c.err_part), std::string::npos) << label << ": " << r.err;
    }
}

TEST(StagedOutput, RenamedWhenCompleteRemovedByAStop) {
    const std::string dir = std::filesystem::canonical(scratch_dir("staged")).string();
    const child_result done = run_child(dir, "", [] {
        out_file* out = open_output_staged(7, "done.txt");
        out->pending += "x";
        end_record(out);
        // Exit status 3 would show that the final name appeared before the child ended.
        if (std::filesystem::exists("done.txt")) std::_Exit(3);   // not there before it is complete
    });
    EXPECT_EQ(done.status, 0);
    // end_record adds "\r\n" to the pending "x".
    EXPECT_EQ(slurp(dir + "/done.txt"), "x\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/done.txt.incomplete"));

    const child_result failed = run_child(dir, "", [] {
        out_file* out = open_output_staged(7, "failed.txt");
        out->pending += "half";
        end_record(out);
        stop_with_message("something went wrong");
    });
    // A stop exits with status 1 and leaves neither the final file nor the .incomplete one.
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir + "/failed.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/failed.txt.incomplete"));
}

TEST(TsvTable, FieldsJoinedByTabsAndNoNonFiniteNumbers) {
    tsv_row row;
    tsv_add(row, "name\twith tab");
    tsv_add(row, 12);
    tsv_add(row, 1.005, 2);
    tsv_add(row, -0.001, 2);
    tsv_add(row, 0.0 / 0.0, 3);
    tsv_add(row, 2.5, 0);
    // The tab inside a field becomes a space. 1.005 is stored just below 1.005, so it gives
    // "1.00". -0.001 gives "0.00" with no sign, NaN gives "NA", and 2.5 with no decimals gives
    // "2", a tie rounded to even.
    EXPECT_EQ(row.text, "name with tab\t12\t1.00\t0.00\tNA\t2");
}

}  // namespace
