// dosage_segregation run end to end: one significance per marker, including the markers that
// cannot be tested.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

struct marker {
    std::string name;
    int p1, p2;
    std::vector<std::pair<int, int>> runs;   // (count, dosage)
    std::string p;                           // the F9.4 field expected
};

TEST(dosage_segregation_run, one_line_per_marker_with_its_significance) {
    // 32 offspring per marker.
    std::vector<marker> markers = {
        {"half", 1, 0, {{16, 0}, {16, 1}}, "   1.0000"},
        // best rate 0.10 (likelihood 0.043130 against 0.043123 at 0.09); expected 0.525, 0.45, 0.025
        // of 32 give chi-square 0.4206 on 2 degrees of freedom
        {"reduced", 1, 0, {{15, 0}, {16, 1}, {1, 2}}, "   0.8103"},
        {"impossible", 1, 0, {{15, 0}, {16, 1}, {1, 3}}, " -99.0000"},
        // one expected class, no degrees of freedom, whatever came before
        {"quadruplex", 4, 0, {{32, 2}}, "   1.0000"},
        {"nulls", 0, 0, {{32, 0}}, "   1.0000"},
        {"nulls_varying", 0, 0, {{31, 0}, {1, 1}}, " -99.0000"},
        {"missing_parent", 9, 1, {{16, 0}, {16, 1}}, " -99.0000"},
        {"not_a_dosage", 7, 0, {{16, 0}, {16, 1}}, " -99.0000"},
        {"unscored", 1, 0, {{32, 9}}, " -99.0000"},
        // read as (4, 3): the other allele is a simplex marker of parent 2
        {"recoded", 4, 3, {{16, 4}, {16, 3}}, "   1.0000"},
        // chi-square 12.5 on 1 degree of freedom: erfc(2.5) = 0.000407
        {"skewed", 1, 0, {{26, 0}, {6, 1}}, "   0.0004"},
    };
    std::string loc = "32 " + std::to_string(markers.size()) + "\n";
    std::string expected = "          32          11\n";
    for (const marker& m : markers) {
        loc += m.name + " " + std::to_string(m.p1) + " " + std::to_string(m.p2);
        for (auto [count, dosage] : m.runs)
            for (int i = 0; i < count; ++i) loc += " " + std::to_string(dosage);
        loc += "\n";
        expected += m.name + std::string(40 - m.name.size(), ' ') + m.p + "\n";
    }

    std::string dir = make_temp_dir("dosage_segregation");
    write_file(dir + "/seg.loc", loc);
    run_result r = run_program(SUITE_BIN_DIR, "dosage_segregation", dir, "seg\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, " Input file stem (file.loc)\n");
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/seg.out")), expected);
    std::filesystem::remove_all(dir);
}

}  // namespace
