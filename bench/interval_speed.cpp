// Times qtl_interval end to end on a simulated family of 250 individuals, 100 markers over 150 cM
// and 10 traits (one with an additive QTL), and splits the time between the genotype
// probabilities and the scan. Prints CPU and wall seconds; the program runs on one core.
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "run_program.h"
#include "text_files.h"

namespace {

// Sums the user and system time of the finished children. The figure only grows, so the difference
// across one run gives that run's processor time.
double child_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Processor time of this process alone, used for the stages computed in-process below.
double own_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}

// Ten traits from the simulator's two: T1 (QTL), T2 (none) and eight mixtures of them.
void write_ten_traits(const std::string& from, const std::string& to) {
    // Uses only the first two trait columns of the simulator's file and its individual count.
    // Values are stored individual by individual, trait_count per row.
    in_file* in = open_input(10, from);
    trait_data t = read_trait_file(in, 20, 250);
    // The header gives the trait count, followed by the names T1 to T10 on one line. Each row then
    // holds the individual's number, T1, T2 and the eight mixtures.
    std::string text = "10\n";
    for (int k = 1; k <= 10; ++k) text += "T" + std::to_string(k) + (k < 10 ? " " : "\n");
    for (int i = 0; i < t.individual_count; ++i) {
        const double a = t.values[i * t.trait_count], b = t.values[i * t.trait_count + 1];
        text += std::to_string(i + 1) + " " + std::to_string(a) + " " + std::to_string(b);
        for (int k = 0; k < 8; ++k) {
            // The weight of T1 runs from 1/9 to 8/9. An offset of 0 to 0.6 depends on individual
            // and column, so no mixture is an exact linear combination of T1 and T2. For example,
            // individual index 2 and k = 0 give weight 1/9 and offset 0.1 × (6 % 7) = 0.6.
            const double mix = (k + 1) / 9.0;
            text += " " + std::to_string(mix * a + (1 - mix) * b + 0.1 * ((i * (k + 3)) % 7));
        }
        text += "\n";
    }
    write_file(to, text);
}

// --help text of this benchmark.
const char* const usage_text =
    "usage: interval_speed   (no arguments)\n"
    "Times qtl_interval on a simulated family of 250 individuals with ten traits.\n";

}  // namespace

int main(int argc, char** argv) {
    check_dialogue_arguments(argc, argv, "interval_speed", usage_text);

    const std::string bin = SUITE_BIN_DIR;
    const std::string dir = make_temp_dir("interval_speed");
    // The directory and binary paths are single-quoted for the shell. The simulator's output is
    // discarded, and only its exit status is checked.
    const std::string simulate = "cd '" + dir + "' && '" + bin +
                                 "/simulate_cross' --out fam --seed 7 --individuals 250 --chromosomes 1"
                                 " --markers 100 --length 150 --missing 0.01 --qtl-chrom 1 --qtl-pos 60 > /dev/null";
    if (std::system(simulate.c_str()) != 0) {
        std::printf("simulate_cross failed\n");
        return 1;
    }
    write_ten_traits(dir + "/fam.qua", dir + "/ten.qua");
    // qtl_interval below is run with the same answers, fam_chr1 and ten, that qtl_prepare gets
    // here.
    if (run_program(bin, "qtl_prepare", dir, "fam_chr1\nten\n").exit_code != 0) {
        std::printf("qtl_prepare failed\n");
        return 1;
    }

    std::printf("qtl_interval: 250 individuals, 100 markers over 150 cM, 10 traits\n");
    // Reports the fastest of three runs for CPU and for wall separately. The two minima may come
    // from different runs.
    double best_cpu = 1e9, best_wall = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double cpu0 = child_cpu_seconds(), wall0 = now();
        run_result r = run_program(bin, "qtl_interval", dir, "fam_chr1\nten\n", {}, 600);
        const double cpu = child_cpu_seconds() - cpu0, wall = now() - wall0;
        if (r.exit_code != 0) {
            std::printf("qtl_interval failed: %s\n", r.err.c_str());
            return 1;
        }
        std::printf("  run %d: %.3f s CPU, %.3f s wall\n", run + 1, cpu, wall);
        best_cpu = std::min(best_cpu, cpu);
        best_wall = std::min(best_wall, wall);
    }
    std::printf("  best: %.3f s CPU, %.3f s wall (goal: under 2 s)\n", best_cpu, best_wall);

    // The two computing stages in this process, without output (CPU time).
    in_file* markers_in = open_input(3, dir + "/fam_chr1.maploc");
    const mapped_genotypes markers = read_mapped_genotype_file(markers_in);
    in_file* traits_in = open_input(5, dir + "/ten.qua");
    const trait_data traits = read_trait_file(traits_in, 20, markers.individual_count);
    // The stages are timed one after the other: the genotype probabilities once, then the scan of
    // every trait on that single model.
    double t0 = own_cpu_seconds();
    const genotype_model model = compute_genotype_model(markers);
    double t1 = own_cpu_seconds();
    regression_workspace work;
    std::vector<double> column(markers.individual_count);
    double lod_sum = 0;
    for (int t = 0; t < traits.trait_count; ++t) {
        for (int i = 0; i < markers.individual_count; ++i) column[i] = traits.values[i * traits.trait_count + t];
        // The sum of the per-trait maxima is printed with the timings, so the scan's output is
        // used and can be compared between builds.
        lod_sum += max_lod_over_positions(model.grid, model.tables, column.data(), work);
    }
    double t2 = own_cpu_seconds();
    // One fit is one position for one trait. For example, positions 0 to 150 with 10 traits give
    // 151 × 10 = 1510 fits.
    const int fits = (model.grid.last_position + 1) * traits.trait_count;
    std::printf("  CPU seconds of the stages: genotype probabilities %.3f s; scan %.3f s for %d fits (%.3f ms per fit); LOD sum %.2f\n",
                t1 - t0, t2 - t1, fits, 1e3 * (t2 - t1) / fits, lod_sum);
    std::filesystem::remove_all(dir);
    return 0;
}
