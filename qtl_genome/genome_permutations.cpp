// Maximum LOD over all linkage groups of each permuted trait vector: permutations in blocks, the
// columns of every trait and permutation of a block fitted together at each position of every
// group, positions in parallel.
#include "genome_permutations.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "trait_permutations.h"
#include "uniform_generator.h"
#include "weighted_regression.h"

namespace {

// Columns per block (traits x permutations, at most 100 permutations): the positions'
// probabilities are read once per block.
constexpr int block_columns = 200;
constexpr int block_permutations = 100;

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
                               const std::vector<std::vector<double>>& traits, int first, int count,
                               std::int32_t seed, out_file* progress, double* maxima, double* group_maxima) {
    const int groups = static_cast<int>(grids.size());
    const int trait_count = static_cast<int>(traits.size());
    const int ni = grids.empty() ? 0 : grids[0]->individual_count;

    // Traits that can show evidence, each with its mean as the centre of its columns; the
    // others have maxima 0.
    std::vector<int> fitted;
    std::vector<double> centre;
    for (int t = 0; t < trait_count; ++t) {
        if (values_without_evidence(traits[t])) {
            std::fill(maxima + static_cast<std::size_t>(t) * count, maxima + static_cast<std::size_t>(t + 1) * count,
                      0.0);
            if (group_maxima)
                std::fill(group_maxima + static_cast<std::size_t>(t) * count * groups,
                          group_maxima + static_cast<std::size_t>(t + 1) * count * groups, 0.0);
            continue;
        }
        double total = 0.0;
        int present = 0;
        for (double v : traits[t])
            if (!is_missing_trait(v)) {
                total += v;
                ++present;
            }
        fitted.push_back(t);
        centre.push_back(total / present);
    }
    const int nf = static_cast<int>(fitted.size());
    if (nf == 0 || count <= 0) return;

    std::vector<scan_item> items;
    for (int k = 0; k < groups; ++k)
        for (int p = 0; p <= grids[k]->last_position; ++p) items.push_back({k, p});
    const int item_count = static_cast<int>(items.size());

    // The block fit by weighted sums per genotype: column c = j * nf + f is permutation j of the
    // block for fitted trait f.
    response_block block;
    block.method = block_fit_method::genotype_sums;
    block.individual_count = ni;
    const int per_block = std::clamp(block_columns / nf, 1, block_permutations);

    // The stream of the permutation test: one start, each permutation shuffling the order on.
    uniform_generator generator;
    restart_generator(generator, seed, permutation_second_seed);
    std::vector<int> order(ni);
    for (int i = 0; i < ni; ++i) order[i] = i;
    for (int j = 0; j < first; ++j) shuffle_order(generator, order);

    std::vector<block_fit> fits;
    for (int done = 0; done < count; done += per_block) {
        const int np = std::min(per_block, count - done);
        const int columns = np * nf;
        block.count = columns;
        block.values.resize(static_cast<std::size_t>(columns) * ni);
        block.centres.resize(columns);
        for (int j = 0; j < np; ++j) {
            shuffle_order(generator, order);
            for (int f = 0; f < nf; ++f) {
                const std::vector<double>& values = traits[fitted[f]];
                double* column = &block.values[static_cast<std::size_t>(j * nf + f) * ni];
                for (int i = 0; i < ni; ++i) column[i] = values[order[i]];
                block.centres[j * nf + f] = centre[f];
            }
        }
        prepare_response_block(block);
        fits.assign(static_cast<std::size_t>(item_count) * columns, block_fit{});

#pragma omp parallel
        {
            block_fit_workspace work;
#pragma omp for schedule(dynamic)
            for (int n = 0; n < item_count; ++n) {
                const genotype_grid& grid = *grids[items[n].group];
                fit_response_block(grid.at(0, items[n].position), grid.individual_stride(), tables, block, work,
                                   &fits[static_cast<std::size_t>(n) * columns]);
            }
        }

        // Per group the first position with the strictly highest log-likelihood, as the scan
        // chooses; over groups the highest LOD.
        for (int c = 0; c < columns; ++c) {
            const std::size_t at = static_cast<std::size_t>(fitted[c % nf]) * count + done + c / nf;
            double genome = 0.0;
            int n = 0;
            for (int k = 0; k < groups; ++k) {
                block_fit best = fits[static_cast<std::size_t>(n) * columns + c];
                for (int p = 1; p <= grids[k]->last_position; ++p) {
                    const block_fit& fit = fits[static_cast<std::size_t>(n + p) * columns + c];
                    if (fit.log_likelihood > best.log_likelihood) best = fit;
                }
                n += grids[k]->last_position + 1;
                if (group_maxima) group_maxima[at * groups + k] = best.lod;
                genome = k == 0 ? best.lod : std::max(genome, best.lod);
            }
            maxima[at] = genome;
        }
        if (progress) {
            progress->pending += "  permutations done: " + std::to_string(done + np) + " of " + std::to_string(count);
            end_record(progress);
        }
    }
}
