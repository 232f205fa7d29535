// snp_map's groups mapped by separate runs (--group K) and finished by one more (--finish): the
// same files as one whole run, byte for byte; and the finishing run refusing states that do not
// belong to the family.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

const std::string bin = SUITE_BIN_DIR;
// the bundled example family, in the project's examples/ (FIXTURE_DIR is PROJECT/snp_map/tests/fixtures)
const std::string fixtures = FIXTURE_DIR;
const std::string example = fixtures.substr(0, fixtures.rfind("/snp_map/")) + "/examples/example.SNPloc";

run_result snp_map(const std::string& dir, const std::vector<std::string>& arguments) {
    return run_program_with_arguments(bin, "snp_map", dir, arguments, "", {"OMP_NUM_THREADS=1"}, 300);
}

// The example family grouped into `groups` linkage groups in a new folder.
std::string grouped_example(const std::string& tag, int groups) {
    const std::string dir = make_temp_dir(tag);
    copy_file(example, dir);
    EXPECT_EQ(run_program(bin, "snp_grouping", dir, "example\n" + std::to_string(groups) + "\n").exit_code, 0);
    return dir;
}

}  // namespace

// Two groups of the two simulated chromosomes, and four groups, one of them too small to map
// whose markers the finishing step gives to a map of another group: every file of the whole run
// comes out of the group runs and the finishing run unchanged.
TEST(SnpMapGroupRuns, SameFilesAsOneRun) {
    if (!file_exists(bin + "/snp_grouping")) GTEST_SKIP() << "snp_grouping not built";
    for (int groups : {2, 4}) {
        SCOPED_TRACE("groups " + std::to_string(groups));
        const std::string dir = grouped_example("snp_map_groups", groups);
        const run_result whole = snp_map(dir, {"example"});
        ASSERT_EQ(whole.exit_code, 0) << whole.err;
        if (groups == 4) {
            ASSERT_NE(whole.out.find("fewer than"), std::string::npos) << whole.out;
            ASSERT_NE(whole.out.find("from other groups joined it"), std::string::npos) << whole.out;
        }
        std::vector<std::string> names = {"example.mapout"};
        for (int k = 1; k <= groups; ++k)
            for (const char* suffix : {".map", ".SNPloc"})
                if (file_exists(dir + "/example_LG" + std::to_string(k) + suffix))
                    names.push_back("example_LG" + std::to_string(k) + suffix);
        std::vector<std::string> expected;
        for (const std::string& name : names) {
            expected.push_back(read_file(dir + "/" + name));
            std::remove((dir + "/" + name).c_str());
        }

        // the groups in reverse order: nothing of one group run depends on another
        for (int k = groups; k >= 1; --k) {
            const run_result one = snp_map(dir, {"--group", std::to_string(k), "example"});
            ASSERT_EQ(one.exit_code, 0) << one.err;
            EXPECT_TRUE(file_exists(dir + "/example_LG" + std::to_string(k) + ".mapgroup"));
            EXPECT_FALSE(file_exists(dir + "/example_LG" + std::to_string(k) + ".map"));
            EXPECT_FALSE(file_exists(dir + "/example.mapout"));
        }
        const run_result finish = snp_map(dir, {"--finish", "example"});
        ASSERT_EQ(finish.exit_code, 0) << finish.err;
        for (std::size_t f = 0; f < names.size(); ++f)
            EXPECT_EQ(read_file(dir + "/" + names[f]), expected[f]) << names[f];
    }
}

// States that are missing, of another group or of other scores stop the finishing run before it
// writes anything; a group the grouping does not have stops the group run.
TEST(SnpMapGroupRuns, WrongStatesStop) {
    if (!file_exists(bin + "/snp_grouping")) GTEST_SKIP() << "snp_grouping not built";
    const std::string dir = grouped_example("snp_map_group_errors", 2);
    ASSERT_EQ(snp_map(dir, {"--group", "1", "example"}).exit_code, 0);
    ASSERT_EQ(snp_map(dir, {"--group", "2", "example"}).exit_code, 0);
    const std::string state1 = read_file(dir + "/example_LG1.mapgroup");
    const std::string state2 = read_file(dir + "/example_LG2.mapgroup");

    struct bad_case {
        const char* what;
        std::string state2;        // the file put in place of group 2's state ("" = none)
        const char* message;
    };
    std::string other_scores = state2;
    other_scores.replace(other_scores.find("family "), 7, "family 1");   // another marker count
    std::string cut = state2.substr(0, state2.size() / 2);
    const std::vector<bad_case> cases = {
        {"missing", "", "example_LG2.mapgroup"},
        {"another group's state", state1, "the state of another group"},
        {"another family's state", other_scores, "made from another marker file"},
        {"a cut file", cut, "example_LG2.mapgroup line"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((dir + "/example_LG2.mapgroup").c_str());
        if (!c.state2.empty()) write_file(dir + "/example_LG2.mapgroup", c.state2);
        const run_result r = snp_map(dir, {"--finish", "example"});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << r.out << r.err;
        EXPECT_FALSE(file_exists(dir + "/example.mapout"));
        EXPECT_FALSE(file_exists(dir + "/example_LG1.map"));
    }

    const run_result beyond = snp_map(dir, {"--group", "3", "example"});
    EXPECT_EQ(beyond.exit_code, 1);
    EXPECT_NE((beyond.out + beyond.err).find("has 2 group(s)"), std::string::npos) << beyond.err;
    EXPECT_EQ(snp_map(dir, {"--group", "1", "--finish", "example"}).exit_code, 2);
}
