// Times whole runs of dosage_grouping and dosage_segregation on generated families of growing
// size: markers on 12 chromosomes whose simplex and duplex alleles follow a chain of inherited
// homologues (5% recombination between neighbours), with other configurations and 1% missing.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "command_line.h"
#include "run_program.h"

namespace {

// Builds the text of a marker file for the given number of individuals and markers. Only markers /
// 12 markers are made per chromosome, so the header counts the markers actually written; 1000
// would give 83 × 12 = 996. Each individual holds one bit per parent for the homologue it
// inherited. The bits are drawn afresh at each chromosome and may flip before every marker,
// including the first.
std::string make_family(int individuals, int markers, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int chromosomes = 12;
    const int per_chromosome = markers / chromosomes;
    std::string text = std::to_string(individuals) + " " + std::to_string(per_chromosome * chromosomes) + "\n";
    std::vector<int> p1_state(individuals), p2_state(individuals);
    for (int c = 0; c < chromosomes; ++c) {
        for (int i = 0; i < individuals; ++i) {
            p1_state[i] = u(rng) < 0.5;
            p2_state[i] = u(rng) < 0.5;
        }
        for (int m = 0; m < per_chromosome; ++m) {
            for (int i = 0; i < individuals; ++i) {
                if (u(rng) < 0.05) p1_state[i] = 1 - p1_state[i];
                if (u(rng) < 0.05) p2_state[i] = 1 - p2_state[i];
            }
            // u(rng) is below 1, so kind is 0 to 5 and always indexes a row of the table. Each row
            // is the pair of parent dosages written after the marker name.
            int kind = static_cast<int>(u(rng) * 6);
            static const int parents[6][2] = {{1, 0}, {0, 1}, {2, 0}, {0, 2}, {1, 1}, {2, 1}};
            char name[32];
            std::snprintf(name, sizeof name, "c%d_m%04d", c + 1, m + 1);
            text += std::string(name) + " " + std::to_string(parents[kind][0]) + " " + std::to_string(parents[kind][1]);
            for (int i = 0; i < individuals; ++i) {
                int d = 0;
                // A parent dosage of 0 or 1 gives 0 or the inherited bit. A dosage of 2 adds a
                // fair coin to the bit, so it gives 0 to 2. For example, kind 5 ({2,1}) with p1
                // bit 1, coin 1 and p2 bit 0 gives d = 2 + 0 = 2.
                int from1 = parents[kind][0] == 2 ? p1_state[i] + (u(rng) < 0.5) : parents[kind][0] * p1_state[i];
                int from2 = parents[kind][1] == 2 ? p2_state[i] + (u(rng) < 0.5) : parents[kind][1] * p2_state[i];
                d = from1 + from2;
                // The score is drawn before this test, so the random stream advances the same way
                // whether or not the score becomes 9.
                if (u(rng) < 0.01) d = 9;
                text += " " + std::to_string(d);
            }
            text += "\n";
        }
    }
    return text;
}

// Measures wall seconds around the whole child run, process start included. It answers the
// dialogue with "fam", the stem of fam.loc, and allows 3600 s. A failed run is only reported; its
// time still goes into the table.
double seconds_of(const std::string& program, const std::string& dir) {
    auto start = std::chrono::steady_clock::now();
    run_result r = run_program(SUITE_BIN_DIR, program, dir, "fam\n", {}, 3600);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.exit_code != 0) std::printf("%s failed: %s\n", program.c_str(), r.err.c_str());
    return s;
}

// --help text of this benchmark.
const char* const usage_text =
    "usage: dosage_speed   (no arguments)\n"
    "Times dosage_grouping and dosage_segregation on generated families of three sizes.\n";

}  // namespace

int main(int argc, char** argv) {
    check_dialogue_arguments(argc, argv, "dosage_speed", usage_text);

    std::printf("%12s %10s %22s %24s\n", "individuals", "markers", "dosage_grouping (s)", "dosage_segregation (s)");
    // Each pair is {individuals, markers}. Every marker count is a multiple of 12, so the files
    // hold exactly that many markers. The fixed seed 7 makes the same families on every run.
    const int sizes[][2] = {{100, 1200}, {250, 4800}, {250, 9600}};
    for (const auto& size : sizes) {
        // Each size gets its own directory, removed after both programs have run there,
        // dosage_grouping first.
        std::string dir = make_temp_dir("dosage_speed");
        write_file(dir + "/fam.loc", make_family(size[0], size[1], 7));
        double grouping = seconds_of("dosage_grouping", dir);
        double segregation = seconds_of("dosage_segregation", dir);
        std::printf("%12d %10d %22.2f %24.2f\n", size[0], size[1], grouping, segregation);
        std::filesystem::remove_all(dir);
    }
    return 0;
}
