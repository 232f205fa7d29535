// Maximum LOD over the map of each permuted trait vector. Permutations are taken in groups;
// within a group every position is prepared once (fixed_row_fit) and fitted for all the
// group's vectors, positions running in parallel.
#include "permutation_scan.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "fixed_row_fit.h"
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
    // Every permutation holds the same values, so either all have a value for every individual
    // (and share each position's rows) or none does.
    const bool complete = permutation_count > 0 && values_suit_fixed_rows(permuted, ni);

    std::vector<position_result> results;
    for (int first = 0; first < permutation_count; first += group_size) {
        const int count = std::min(group_size, permutation_count - first);
        for (int j = first; j < first + count; ++j) write_free(console, "permutation ", j + 1);
        results.assign(static_cast<std::size_t>(positions) * count, position_result{});

#pragma omp parallel
        {
            fixed_row_fit fixed;
            regression_workspace work;
#pragma omp for schedule(dynamic)
            for (int p = 0; p < positions; ++p) {
                const bool reuse = complete && prepare_fixed_rows(grid, tables, p, fixed);
                for (int j = 0; j < count; ++j) {
                    const double* values = permuted + static_cast<std::size_t>(first + j) * ni;
                    position_result& out = results[static_cast<std::size_t>(p) * count + j];
                    if (reuse) out = fit_fixed_rows(fixed, tables, values);
                    if (!out.settled) {
                        const regression_fit fit =
                            weighted_regression(ni, grid.at(0, p), grid.individual_stride(), values, tables, work);
                        out.log_likelihood = fit.log_likelihood;
                        out.lod = fit.lod;
                    }
                }
            }
        }

        for (int j = 0; j < count; ++j) {
            position_result best = results[j];
            for (int p = 1; p < positions; ++p) {
                const position_result& r = results[static_cast<std::size_t>(p) * count + j];
                if (r.log_likelihood > best.log_likelihood) best = r;
            }
            maxima[first + j] = best.lod;
        }
    }
}
