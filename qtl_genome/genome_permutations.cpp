// Maximum LOD over all linkage groups of each permuted trait vector: permutations in blocks,
// every position of every group fitted for the whole block at once, positions in parallel.
#include "genome_permutations.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "trait_permutations.h"
#include "uniform_generator.h"
#include "weighted_regression.h"

namespace {

// Permutations per block: the positions' probabilities are read once per block.
constexpr int block_size = 100;

struct scan_item {
    int group, position;
};

}  // namespace

bool values_without_evidence(const std::vector<double>& values) {
    int count = 0;
    bool varies = false;
    double first = 0.0;
    for (double v : values) {
        if (is_missing_trait(v)) continue;
        if (count == 0) first = v;
        else if (v != first) varies = true;
        ++count;
    }
    return count < 8 || !varies;
}

void genome_permutation_maxima(const std::vector<const genotype_grid*>& grids, const qtl_genotype_tables& tables,
                               const std::vector<double>& values, int permutation_count, std::int32_t seed,
                               out_file* progress, double* maxima, double* group_maxima) {
    const int groups = static_cast<int>(grids.size());
    const int ni = static_cast<int>(values.size());
    if (values_without_evidence(values)) {
        std::fill(maxima, maxima + permutation_count, 0.0);
        if (group_maxima) std::fill(group_maxima, group_maxima + static_cast<std::size_t>(permutation_count) * groups, 0.0);
        return;
    }

    std::vector<scan_item> items;
    for (int k = 0; k < groups; ++k)
        for (int p = 0; p <= grids[k]->last_position; ++p) items.push_back({k, p});
    const int item_count = static_cast<int>(items.size());

    // The block fit by weighted sums per genotype, the values centred on the trait's mean.
    response_block block;
    block.method = block_fit_method::genotype_sums;
    block.individual_count = ni;
    double total = 0.0;
    int present = 0;
    for (double v : values)
        if (!is_missing_trait(v)) {
            total += v;
            ++present;
        }
    block.centre = total / present;

    // The stream of the permutation test: one start, each permutation shuffling the order on.
    uniform_generator generator;
    restart_generator(generator, seed, permutation_second_seed);
    std::vector<int> order(ni);
    for (int i = 0; i < ni; ++i) order[i] = i;

    std::vector<block_fit> fits;
    for (int first = 0; first < permutation_count; first += block_size) {
        const int count = std::min(block_size, permutation_count - first);
        block.count = count;
        block.values.resize(static_cast<std::size_t>(count) * ni);
        for (int j = 0; j < count; ++j) {
            shuffle_order(generator, order);
            for (int i = 0; i < ni; ++i) block.values[static_cast<std::size_t>(j) * ni + i] = values[order[i]];
        }
        prepare_response_block(block);
        fits.assign(static_cast<std::size_t>(item_count) * count, block_fit{});

#pragma omp parallel
        {
            block_fit_workspace work;
#pragma omp for schedule(dynamic)
            for (int n = 0; n < item_count; ++n) {
                const genotype_grid& grid = *grids[items[n].group];
                fit_response_block(grid.at(0, items[n].position), grid.individual_stride(), tables, block, work,
                                   &fits[static_cast<std::size_t>(n) * count]);
            }
        }

        // Per group the first position with the strictly highest log-likelihood, as the scan
        // chooses; over groups the highest LOD.
        for (int j = 0; j < count; ++j) {
            double genome = 0.0;
            int n = 0;
            for (int k = 0; k < groups; ++k) {
                block_fit best = fits[static_cast<std::size_t>(n) * count + j];
                for (int p = 1; p <= grids[k]->last_position; ++p) {
                    const block_fit& f = fits[static_cast<std::size_t>(n + p) * count + j];
                    if (f.log_likelihood > best.log_likelihood) best = f;
                }
                n += grids[k]->last_position + 1;
                if (group_maxima) group_maxima[static_cast<std::size_t>(first + j) * groups + k] = best.lod;
                genome = k == 0 ? best.lod : std::max(genome, best.lod);
            }
            maxima[first + j] = genome;
        }
        if (progress) {
            progress->pending += "  permutations done: " + std::to_string(first + count) + " of " +
                                 std::to_string(permutation_count);
            end_record(progress);
        }
    }
}
