// Maximum LOD over the map of each permuted trait vector. Permutations are taken in groups;
// within a group every position is fitted once for all the group's vectors (the block fit that
// gives weighted_regression's results bit for bit), positions running in parallel.
#include "permutation_scan.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "free_form.h"
#include "weighted_regression.h"

namespace {

// Permutations per group: the rows of each position are folded once per group.
constexpr int group_size = 50;

}  // namespace

void permutation_maxima(const genotype_grid& grid, const qtl_genotype_tables& tables, const double* permuted,
                        int permutation_count, out_file* console, double* maxima) {
    const int ni = grid.individual_count;
    const int positions = grid.last_position + 1;

    response_block block;
    block.method = block_fit_method::replayed_rotations;
    block.individual_count = ni;
    std::vector<block_fit> results;
    for (int first = 0; first < permutation_count; first += group_size) {
        const int count = std::min(group_size, permutation_count - first);
        for (int j = first; j < first + count; ++j) write_free(console, "permutation ", j + 1);
        block.count = count;
        block.values.assign(permuted + static_cast<std::size_t>(first) * ni,
                            permuted + static_cast<std::size_t>(first + count) * ni);
        prepare_response_block(block);
        results.assign(static_cast<std::size_t>(positions) * count, block_fit{});

#pragma omp parallel
        {
            block_fit_workspace work;
#pragma omp for schedule(dynamic)
            for (int p = 0; p < positions; ++p)
                fit_response_block(grid.at(0, p), grid.individual_stride(), tables, block, work,
                                   &results[static_cast<std::size_t>(p) * count]);
        }

        for (int j = 0; j < count; ++j) {
            block_fit best = results[j];
            for (int p = 1; p < positions; ++p) {
                const block_fit& r = results[static_cast<std::size_t>(p) * count + j];
                if (r.log_likelihood > best.log_likelihood) best = r;
            }
            maxima[first + j] = best.lod;
        }
    }
}
