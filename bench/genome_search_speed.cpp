// Speed of the multiple-QTL search of qtl_genome: genotype probabilities of every group, the
// expected homologue indicators, then the search of TRAITS traits, one per thread at a time as
// qtl_genome runs them. Prints wall and processor seconds of each step, each trait's model and
// the machine's load average (the machine may be shared).
//
//   genome_search_speed TRAITS PENALTY TRAITS.qua MAPLOC...
//
// The traits searched are the file's traits in turn; after the first round each copy gets its
// values shuffled among the individuals (a fixed shuffle per copy), so that 27 traits can be
// searched on a family whose file holds fewer. bench/genome_search_speed.sh runs it on the real
// family's maps.
#include <omp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "genome_qtl_model.h"
#include "genome_qtl_search.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "text_files.h"

namespace {

// A fixed shuffle of the values (Fisher-Yates on a 64-bit linear congruential stream).
void shuffle(std::vector<double>& values, unsigned long long seed) {
    for (std::size_t i = values.size(); i > 1; --i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        std::swap(values[i - 1], values[(seed >> 33) % i]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: genome_search_speed TRAITS PENALTY TRAITS.qua MAPLOC...\n");
        return 2;
    }
    const int count = std::atoi(argv[1]);
    qtl_search_settings settings;
    settings.penalty = std::atof(argv[2]);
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
    watch.report("read");

    const int groups = static_cast<int>(markers.size());
    std::vector<genotype_model> models(groups);
#pragma omp parallel for schedule(dynamic)
    for (int k = 0; k < groups; ++k) models[k] = compute_genotype_model(markers[k]);
    std::vector<const genotype_grid*> grids;
    for (int k = 0; k < groups; ++k) grids.push_back(&models[k].grid);
    watch.report("genotype probabilities");

    const genome_positions positions = list_positions(grids);
    const std::vector<double> indicators = expected_indicators(grids, models[0].tables, positions);
    watch.report("expected homologue indicators");

    std::vector<qtl_search_result> results(count);
#pragma omp parallel for schedule(dynamic)
    for (int c = 0; c < count; ++c) {
        const int t = c % traits.trait_count;
        std::vector<double> values(ni);
        for (int i = 0; i < ni; ++i) values[i] = traits.values[static_cast<std::size_t>(i) * traits.trait_count + t];
        if (c >= traits.trait_count) shuffle(values, 1000 + c);
        const qtl_design design = make_qtl_design(indicators, positions.count(), ni, values);
        results[c] = search_qtl_model(design, positions, settings);
    }
    watch.report("search of every trait");

    std::printf("%d groups, %d positions, %d individuals, %d traits, penalty %.2f\n", groups, positions.count(), ni,
                count, settings.penalty);
    for (int c = 0; c < count; ++c)
        std::printf("trait %2d (%s%s): %zu steps, %zu QTL, LOD %.2f\n", c + 1,
                    std::string(traits.trait_name[c % traits.trait_count]).c_str(),
                    c >= traits.trait_count ? ", shuffled" : "", results[c].steps.size(), results[c].qtl.size(),
                    results[c].lod);
    std::printf("%-34s %8.2f s wall  %8.2f s processor\n", "total", wall_seconds() - start_wall,
                cpu_seconds() - start_cpu);
    std::printf("load average after %.2f\n", load_average());
    return 0;
}
