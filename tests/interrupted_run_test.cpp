// A run stopped by SIGINT or SIGTERM while it writes: it exits with 128 + the signal and leaves
// none of the files it was writing, under their own names or staged.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;

namespace {

// A marker file far too big to finish before the signal: markers x individuals simplex
// dosages (P1 1, P2 0), offspring 0 or 1 from a small fixed generator.
std::string big_marker_file(int markers, int individuals) {
    unsigned state = 12345;
    std::string text = std::to_string(individuals) + " " + std::to_string(markers) + "\n";
    for (int m = 0; m < markers; ++m) {
        text += "m" + std::to_string(m + 1) + " 1 0";
        for (int i = 0; i < individuals; ++i) {
            state = state * 1103515245u + 12345u;
            text += (state >> 16) & 1 ? " 1" : " 0";
        }
        text += "\n";
    }
    return text;
}

// A mapped-genotype file of three markers and a trait file for the same individuals.
void small_qtl_family(const std::string& dir, int individuals) {
    std::string maploc = "   " + std::to_string(individuals) + "      3\n";
    unsigned state = 777;
    const char* names[3] = {"m1", "m2", "m3"};
    const char* positions[3] = {"  0.00", " 10.00", " 20.00"};
    for (int m = 0; m < 3; ++m) {
        std::string line = names[m];
        line.resize(30, ' ');
        line += positions[m];
        line += "  1000  0000";
        for (int i = 0; i < individuals; ++i) {
            state = state * 1103515245u + 12345u;
            line += (state >> 16) & 1 ? " 1" : " 0";
        }
        maploc += line + "\n";
    }
    write_file(dir + "/ex.maploc", maploc);
    std::string traits = "1\nT1\n";
    for (int i = 0; i < individuals; ++i) {
        state = state * 1103515245u + 12345u;
        traits += std::to_string(i + 1) + " " + std::to_string(10 + static_cast<int>((state >> 16) % 7)) + "\n";
    }
    write_file(dir + "/ex.qua", traits);
}

bool wait_for_file(const std::string& path) {
    for (int k = 0; k < 30000; ++k) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct interrupt_case {
    std::string program;
    std::vector<std::string> arguments;
    std::string answers;
    std::string started;               // a file that shows the run is writing
    int signal_number;
};

void PrintTo(const interrupt_case& c, std::ostream* os) { *os << c.program << " signal " << c.signal_number; }

class interrupted_run : public ::testing::TestWithParam<interrupt_case> {};

TEST_P(interrupted_run, leaves_no_file_it_was_writing) {
    const interrupt_case& c = GetParam();
    const std::string dir = make_temp_dir("interrupt");
    write_file(dir + "/ex.SNPloc", big_marker_file(4000, 60));
    small_qtl_family(dir, 60);
    std::vector<std::string> before;
    for (const auto& entry : fs::directory_iterator(dir)) before.push_back(entry.path().filename().string());

    const int pid = start_program(SUITE_BIN_DIR, c.program, dir, c.arguments, c.answers, {"OMP_NUM_THREADS=1"});
    ASSERT_TRUE(wait_for_file(dir + "/" + c.started)) << c.program << " never started writing";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(pid, c.signal_number);
    const run_result r = wait_for_program(pid, dir, 60);

    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 128 + c.signal_number) << r.err;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(std::find(before.begin(), before.end(), name), before.end()) << name << " left behind";
    }
}

INSTANTIATE_TEST_SUITE_P(
    programs, interrupted_run,
    ::testing::Values(
        // a dialogue program writing its reports under their own names (and per-thread files)
        interrupt_case{"snp_pairwise", {}, "ex\nn\nn\n", "ex.SNPout", SIGINT},
        // an option-driven program with staged outputs
        interrupt_case{"qtl_genome", {"--permutations", "1000000", "ex.qua", "ex.maploc"}, "",
                       "ex_scan.tsv.incomplete", SIGTERM},
        interrupt_case{"qtl_genome", {"--permutations", "1000000", "ex.qua", "ex.maploc"}, "",
                       "ex_scan.tsv.incomplete", SIGINT}));

}  // namespace
