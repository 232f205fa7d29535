// Maximum LOD over all linkage groups of each permuted trait vector: permutations in blocks, the
// columns of every trait and permutation of a block screened together at each position of every
// group (positions in parallel), then each column refitted exactly where its screen came near
// its best in the group.
#include "genome_permutations.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "trait_permutations.h"
#include "uniform_generator.h"
#include "weighted_regression.h"

namespace {

// Columns per block (traits x permutations, at most 100 permutations): the positions'
// probabilities are read once per block.
constexpr int block_columns = 400;
constexpr int block_permutations = 100;

// The screen's log-likelihoods are within about 1e-3 of the exact ones (see screened_sums);
// every position whose screened log-likelihood comes within this of the group's best is refitted
// exactly, so the exact best is always among them (a position left out lies below the best by
// more than twice the screen's error) and the maxima are those of the exact fit at every
// position.
constexpr double screen_margin = 0.01;

struct scan_item {
    int group, position;
};

// Refits exactly, at item n (probabilities at `probabilities`), the block's columns listed in
// `columns`, writing their fits into fits (block.count per item). The columns are fitted as a
// block of their own, which gives each the values it has in any block.
void refit_columns(const double* probabilities, std::ptrdiff_t individual_stride, const qtl_genotype_tables& tables,
                   const response_block& screened, const std::vector<int>& columns, response_block& exact,
                   block_fit_workspace& work, std::vector<block_fit>& exact_fits, block_fit* fits) {
    const int ni = screened.individual_count, nc = static_cast<int>(columns.size());
    exact.method = block_fit_method::genotype_sums;
    exact.individual_count = ni;
    exact.count = nc;
    exact.values.resize(static_cast<std::size_t>(nc) * ni);
    exact.centres.resize(nc);
    for (int q = 0; q < nc; ++q) {
        const int c = columns[q];
        std::copy_n(&screened.values[static_cast<std::size_t>(c) * ni], ni,
                    &exact.values[static_cast<std::size_t>(q) * ni]);
        exact.centres[q] = column_centre(screened, c);
    }
    prepare_response_block(exact);
    exact_fits.resize(nc);
    fit_response_block(probabilities, individual_stride, tables, exact, work, exact_fits.data());
    for (int q = 0; q < nc; ++q) fits[columns[q]] = exact_fits[q];
}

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

    // The block screened by weighted sums per genotype: column c = j * nf + f is permutation j of
    // the block for fitted trait f.
    response_block block;
    block.method = block_fit_method::screened_sums;
    block.individual_count = ni;
    const int per_block = std::clamp(block_columns / nf, 1, block_permutations);

    // The stream of the permutation test: one start, each permutation shuffling the order on.
    uniform_generator generator;
    restart_generator(generator, seed, permutation_second_seed);
    std::vector<int> order(ni);
    for (int i = 0; i < ni; ++i) order[i] = i;
    for (int j = 0; j < first; ++j) shuffle_order(generator, order);

    std::vector<block_fit> fits;
    std::vector<std::vector<int>> refit(item_count);   // per item the columns refitted there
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

        // Per column and group the positions to refit: those whose screen comes within the
        // margin of the group's best, and any whose screen is not a number. Without group maxima
        // to give, a group is left out whose candidates' screened LODs all lie below, by more
        // than the margin on each side, the lowest of another group's candidates: the group's
        // exact LOD lies between its candidates' least and greatest, give or take the screen's
        // error, so it cannot be the genome's maximum.
        for (std::vector<int>& list : refit) list.clear();
        std::vector<double> best(groups), lowest(groups), highest(groups);
        for (int c = 0; c < columns; ++c) {
            int n = 0;
            double floor = -HUGE_VAL;   // the genome maximum is at least this
            for (int k = 0; k < groups; ++k) {
                const int positions = grids[k]->last_position + 1;
                best[k] = -HUGE_VAL;
                for (int p = 0; p < positions; ++p)
                    best[k] = std::max(best[k], fits[static_cast<std::size_t>(n + p) * columns + c].log_likelihood);
                lowest[k] = HUGE_VAL;
                highest[k] = -HUGE_VAL;
                bool bounded = true;
                for (int p = 0; p < positions; ++p) {
                    const block_fit& fit = fits[static_cast<std::size_t>(n + p) * columns + c];
                    if (fit.log_likelihood < best[k] - screen_margin) continue;
                    bounded = bounded && std::isfinite(fit.log_likelihood) && std::isfinite(fit.lod);
                    lowest[k] = std::min(lowest[k], fit.lod - screen_margin);
                    highest[k] = std::max(highest[k], fit.lod + screen_margin);
                }
                if (!bounded) highest[k] = HUGE_VAL;
                else floor = std::max(floor, lowest[k]);
                n += positions;
            }
            n = 0;
            for (int k = 0; k < groups; ++k) {
                const int positions = grids[k]->last_position + 1;
                if (group_maxima || !(highest[k] < floor))
                    for (int p = 0; p < positions; ++p) {
                        const double ll = fits[static_cast<std::size_t>(n + p) * columns + c].log_likelihood;
                        if (!(ll < best[k] - screen_margin)) refit[n + p].push_back(c);
                    }
                n += positions;
            }
        }
#pragma omp parallel
        {
            block_fit_workspace work;
            response_block exact;
            std::vector<block_fit> exact_fits;
#pragma omp for schedule(dynamic)
            for (int n = 0; n < item_count; ++n) {
                if (refit[n].empty()) continue;
                const genotype_grid& grid = *grids[items[n].group];
                refit_columns(grid.at(0, items[n].position), grid.individual_stride(), tables, block, refit[n], exact,
                              work, exact_fits, &fits[static_cast<std::size_t>(n) * columns]);
            }
        }

        // Per group the first refitted position with the strictly highest log-likelihood, as the
        // scan chooses (the positions left out lie below it); over the groups refitted the
        // highest LOD.
        std::vector<int> next(item_count, 0);   // per item, the next column of its refit list
        for (int c = 0; c < columns; ++c) {
            const std::size_t at = static_cast<std::size_t>(fitted[c % nf]) * count + done + c / nf;
            double genome = 0.0;
            bool any = false;
            int n = 0;
            for (int k = 0; k < groups; ++k) {
                block_fit best;
                bool found = false;
                for (int p = 0; p <= grids[k]->last_position; ++p) {
                    std::vector<int>& list = refit[n + p];
                    if (next[n + p] >= static_cast<int>(list.size()) || list[next[n + p]] != c) continue;
                    ++next[n + p];
                    const block_fit& fit = fits[static_cast<std::size_t>(n + p) * columns + c];
                    if (!found || fit.log_likelihood > best.log_likelihood) best = fit;
                    found = true;
                }
                n += grids[k]->last_position + 1;
                if (!found) continue;   // (a group left out above)
                if (group_maxima) group_maxima[at * groups + k] = best.lod;
                genome = any ? std::max(genome, best.lod) : best.lod;
                any = true;
            }
            maxima[at] = genome;
        }
        if (progress) {
            progress->pending += "  permutations done: " + std::to_string(done + np) + " of " + std::to_string(count);
            end_record(progress);
        }
    }
}
