// Speed of the genome-wide permutation test: genotype probabilities of every group, the scan of
// one trait, then the permutations over all groups of that trait or of every trait at once. Prints wall and processor seconds of each
// step, the threads used and the machine's load average (the machine may be shared).
//
//   genome_speed PERMUTATIONS TRAIT TRAITS.qua MAPLOC...
//
// TRAIT counts from 1; 0 permutes every trait of the file at once (the scan is of the first).
// bench/genome_speed.sh makes a family of 12 groups x 400 markers x 250
// individuals and runs this on it.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "genome_permutations.h"
#include "genome_scan.h"
#include "permutation_threshold.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "text_files.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: genome_speed PERMUTATIONS TRAIT TRAITS.qua MAPLOC...\n");
        return 2;
    }
    const int np = std::atoi(argv[1]);
    const int trait = std::atoi(argv[2]);
    std::printf("threads %d, load average before %.2f\n", omp_get_max_threads(), load_average());

    const double start_wall = wall_seconds(), start_cpu = cpu_seconds();
    stopwatch watch;
    std::vector<mapped_genotypes> markers;
    for (int a = 4; a < argc; ++a) {
        in_file* in = open_input(20 + a, argv[a]);
        markers.push_back(read_mapped_genotype_file(in));
        close_input(in);
    }
    const int ni = markers[0].individual_count;
    in_file* traits_in = open_input(5, argv[3]);
    const trait_data traits = read_trait_file(traits_in, 60, ni);
    std::vector<std::vector<double>> permuted;
    for (int t = 0; t < traits.trait_count; ++t) {
        if (trait != 0 && t != trait - 1) continue;
        permuted.emplace_back(ni);
        for (int i = 0; i < ni; ++i) permuted.back()[i] = traits.values[static_cast<std::size_t>(i) * traits.trait_count + t];
    }
    const std::vector<double>& values = permuted[0];
    watch.report("read");

    const int groups = static_cast<int>(markers.size());
    std::vector<genotype_model> models(groups);
#pragma omp parallel for schedule(dynamic)
    for (int k = 0; k < groups; ++k) models[k] = compute_genotype_model(markers[k]);
    std::vector<const genotype_grid*> grids;
    int positions = 0, marker_count = 0;
    for (int k = 0; k < groups; ++k) {
        grids.push_back(&models[k].grid);
        positions += models[k].grid.last_position + 1;
        marker_count += markers[k].marker_count;
    }
    watch.report("genotype probabilities");

    const std::vector<group_scan> scans = scan_genome(grids, models[0].tables, values);
    watch.report("scan of the trait");

    const int nt = static_cast<int>(permuted.size());
    std::vector<double> all_maxima(static_cast<std::size_t>(nt) * np);
    genome_permutation_maxima(grids, models[0].tables, permuted, 0, np, 1, nullptr, all_maxima.data(), nullptr);
    watch.report(nt == 1 ? "permutations" : "permutations of every trait");

    std::printf("%d groups, %d markers, %d positions, %d individuals, %d permutations, %d traits\n", groups,
                marker_count, positions, ni, np, nt);
    for (int t = 0; t < nt && np > 0; ++t) {
        const std::vector<double> maxima(all_maxima.begin() + static_cast<std::ptrdiff_t>(t) * np,
                                         all_maxima.begin() + static_cast<std::ptrdiff_t>(t + 1) * np);
        std::printf("thresholds 90%% %.2f  95%% %.2f  99%% %.2f\n", permutation_threshold(maxima, 90),
                    permutation_threshold(maxima, 95), permutation_threshold(maxima, 99));
    }
    std::printf("%-34s %8.2f s wall  %8.2f s processor\n", "total", wall_seconds() - start_wall,
                cpu_seconds() - start_cpu);
    std::printf("load average after %.2f\n", load_average());
    return 0;
}
