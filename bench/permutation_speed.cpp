// Speed of the permutation test: genotype probabilities, then the scan of every permutation,
// with the rows of each position folded once (the program's path) and, for comparison, with the
// plain fit of every permutation at every position. Prints the figures.
//
//   permutation_speed STEM_A STEM_B [permutations=500] [trait=1] [plain permutations=20]
//
// reads STEM_A.maploc and STEM_B.qua; bench/permutation_speed.sh makes a family of 250
// individuals and 100 markers over 150 cM and runs this on it.
#include <omp.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "permutation_scan.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "text_files.h"
#include "trait_permutations.h"
#include "weighted_regression.h"

namespace {
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
// Processor time of the whole process (all threads), unaffected by other load on the machine.
double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
// --help text of this benchmark.
const char* const usage_text =
    "usage: permutation_speed STEM_A STEM_B [PERMUTATIONS [TRAIT [PLAIN_PERMUTATIONS]]]\n"
    "Times the permutation test on STEM_A.maploc and STEM_B.qua, batched and plain.\n";

}  // namespace

int main(int argc, char** argv) {
    parse_command_line(argc, argv, "permutation_speed", {}, usage_text, 2, 5);

    if (argc < 3) {
        std::fprintf(stderr, "usage: permutation_speed STEM_A STEM_B [permutations] [trait] [plain permutations]\n");
        return 2;
    }
    const int np = argc > 3 ? std::atoi(argv[3]) : 500;
    const int k = argc > 4 ? std::atoi(argv[4]) : 1;
    const int plain_np = argc > 5 ? std::atoi(argv[5]) : 20;

    in_file* markers_in = open_input(3, std::string(argv[1]) + ".maploc");
    in_file* traits_in = open_input(5, std::string(argv[2]) + ".qua");
    const mapped_genotypes markers = read_mapped_genotype_file(markers_in);
    const int ni = markers.individual_count;
    const trait_data traits = read_trait_file(traits_in, 20, ni);
    std::vector<double> values(ni);
    int missing = 0;
    for (int i = 0; i < ni; ++i) {
        values[i] = traits.values[static_cast<std::size_t>(i) * traits.trait_count + k - 1];
        missing += is_missing_trait(values[i]);
    }

    auto start = std::chrono::steady_clock::now();
    const genotype_model model = compute_genotype_model(markers);
    const double t_probabilities = seconds_since(start);
    const std::vector<double> permuted = make_trait_permutations(values, np, 12345);

    out_file sink;   // progress records stay pending in memory
    std::vector<double> maxima(np);
    start = std::chrono::steady_clock::now();
    double cpu = cpu_seconds();
    permutation_maxima(model.grid, model.tables, permuted.data(), np, &sink, maxima.data());
    const double t_scan = seconds_since(start);
    const double cpu_scan = cpu_seconds() - cpu;

    const int plain = plain_np < np ? plain_np : np;
    std::vector<double> plain_maxima(plain);
    start = std::chrono::steady_clock::now();
    cpu = cpu_seconds();
#pragma omp parallel
    {
        regression_workspace work;
#pragma omp for schedule(dynamic)
        for (int j = 0; j < plain; ++j)
            plain_maxima[j] = max_lod_over_positions(model.grid, model.tables, permuted.data() + static_cast<std::size_t>(j) * ni, work);
    }
    const double t_plain = seconds_since(start);
    const double cpu_plain = cpu_seconds() - cpu;
    int differ = 0;
    for (int j = 0; j < plain; ++j) differ += plain_maxima[j] != maxima[j];

    std::printf("individuals %d, markers %d, positions %d, trait %d with %d missing values, threads %d\n", ni,
                markers.marker_count, model.grid.last_position + 1, k, missing, omp_get_max_threads());
    std::printf("genotype probabilities          %8.2f s\n", t_probabilities);
    std::printf("%4d permutations, program path %8.2f s  (processor time %.2f s, %.1f ms per permutation)\n", np,
                t_scan, cpu_scan, 1000 * cpu_scan / np);
    if (plain > 0)
        std::printf("%4d permutations, plain fits   %8.2f s  (processor time %.2f s, %.1f ms per permutation;"
                    " maxima differing: %d)\n",
                    plain, t_plain, cpu_plain, 1000 * cpu_plain / plain, differ);
    std::printf("total for %d permutations        %8.2f s\n", np, t_probabilities + t_scan);
    return 0;
}
