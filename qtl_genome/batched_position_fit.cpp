// Weighted regression at one position for a block of permuted trait vectors: the weighted sums
// of all vectors in one pass, then each vector's fit, LOD and likelihood from its sums.
#include "batched_position_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

constexpr int G = qtl_genotype_count;
constexpr double two_pi = 6.283185307179586;
constexpr double log10_e = 0.4342944819032518;
constexpr int model_homologue[6] = {1, 2, 3, 5, 6, 7};   // 0-based homologues of M2 M3 M4 M6 M7 M8
// The mixture densities are taken apart into one factor per homologue (below); factors whose
// exponents stay under this size lose no more than a few units in the last place, larger ones
// are left to the direct sum.
constexpr double factor_limit = 30.0;

position_fit plain_fit(const genotype_grid& grid, const qtl_genotype_tables& tables, int position,
                       const permutation_block& block, int j, batched_fit_workspace& work) {
    const int ni = block.individual_count;
    work.plain_values.assign(block.values.begin() + static_cast<std::ptrdiff_t>(j) * ni,
                             block.values.begin() + static_cast<std::ptrdiff_t>(j + 1) * ni);
    const regression_fit fit = weighted_regression(ni, grid.at(0, position), grid.individual_stride(),
                                                   work.plain_values.data(), tables, work.plain);
    return {fit.log_likelihood, fit.lod};
}

// Folds the 36 genotypes, each with its total weight, into the engine: the weighted design of
// all rows of the position has the same cross products. Returns the total weight W, or -1
// when a column is linearly dependent on the others.
double fold_design(lsq_engine& e, const qtl_genotype_tables& tables, const double* weight, int stride) {
    lsq_start(e, 6, true);
    double total = 0.0;
    for (int g = 0; g < G; ++g) {
        const double w = weight[static_cast<std::ptrdiff_t>(g) * stride];
        if (!(w > 0.0)) continue;
        total += w;
        double x[7];
        x[0] = 1.0;
        for (int k = 0; k < 6; ++k) x[k + 1] = tables.indicator[g][model_homologue[k]];
        lsq_include(e, w, x, 0.0);
    }
    bool dependent[7];
    int fault = 0;
    lsq_check_singular(e, dependent, fault);
    return fault == 0 ? total : -1.0;
}

}  // namespace

void centre_permutation_block(permutation_block& block) {
    const int ni = block.individual_count, nb = block.count;
    block.centred.assign(static_cast<std::size_t>(ni) * nb, 0.0);
    block.present.assign(static_cast<std::size_t>(ni) * nb, 0.0);
    block.any_missing = false;
    for (int j = 0; j < nb; ++j)
        for (int i = 0; i < ni; ++i) {
            const double v = block.values[static_cast<std::size_t>(j) * ni + i];
            const std::size_t at = static_cast<std::size_t>(i) * nb + j;
            if (is_missing_trait(v)) {
                block.any_missing = true;
                continue;
            }
            block.centred[at] = v - block.centre;
            block.present[at] = 1.0;
        }
}

void fit_permutation_block(const genotype_grid& grid, const qtl_genotype_tables& tables, int position,
                           const permutation_block& block, batched_fit_workspace& work, position_fit* fits) {
    const int ni = block.individual_count, nb = block.count;
    const bool missing = block.any_missing;

    // Weighted sums over the rows of each genotype, for every vector of the block at once. The
    // rows of individual i all carry its value, so sum over rows of w x y = sum over genotypes
    // of x times (sum over individuals of p(i, g) y(i)).
    work.sum.assign(static_cast<std::size_t>(G) * nb, 0.0);
    work.weight.assign(missing ? static_cast<std::size_t>(G) * nb : G, 0.0);
    work.square.assign(nb, 0.0);
    work.individual_weight.resize(ni);
    work.log_individual_weight.resize(ni);
    for (int i = 0; i < ni; ++i) {
        const double* p = grid.at(i, position);
        const double* z = &block.centred[static_cast<std::size_t>(i) * nb];
        const double* m = &block.present[static_cast<std::size_t>(i) * nb];
        double wi = 0.0;
        for (int g = 0; g < G; ++g) {
            const double pg = p[g];
            if (!(pg > 0.0)) continue;
            wi += pg;
            // (each vector's sums take the individuals in the same order, vectorised or not)
            double* s = &work.sum[static_cast<std::size_t>(g) * nb];
#pragma omp simd
            for (int j = 0; j < nb; ++j) s[j] += pg * z[j];
            if (missing) {
                double* n = &work.weight[static_cast<std::size_t>(g) * nb];
#pragma omp simd
                for (int j = 0; j < nb; ++j) n[j] += pg * m[j];
            } else {
                work.weight[g] += pg;
            }
        }
        work.individual_weight[i] = wi;
        work.log_individual_weight[i] = wi > 0.0 ? std::log(wi) : 0.0;
        double* square = work.square.data();
#pragma omp simd
        for (int j = 0; j < nb; ++j) square[j] += wi * z[j] * z[j];
    }

    // Without missing values every vector has the same weights: one factorisation serves all.
    double shared_total = 0.0;
    if (!missing) shared_total = fold_design(work.engine, tables, work.weight.data(), 1);

    const lsq_engine& e = work.engine;
    for (int j = 0; j < nb; ++j) {
        const double W = missing ? fold_design(work.engine, tables, &work.weight[j], nb) : shared_total;
        if (!(W > 0.0) || std::llround(W) <= 7) {
            fits[j] = plain_fit(grid, tables, position, block, j, work);
            continue;
        }
        // Normal equations' right-hand side, then the projections of AS 274 (X'WX = R'DR with R
        // unit upper triangular, X'Wy = R'D theta) and the coefficients (R b = theta).
        double u[7] = {};
        for (int g = 0; g < G; ++g) {
            const double s = work.sum[static_cast<std::size_t>(g) * nb + j];
            u[0] += s;
            for (int k = 0; k < 6; ++k) u[k + 1] += tables.indicator[g][model_homologue[k]] * s;
        }
        double theta[7], v[7], b[7];
        double explained = 0.0;
        for (int k = 0; k < 7; ++k) {
            double x = u[k];
            for (int l = 0; l < k; ++l) x -= e.r_upper[e.row_start[l] + k - l - 1] * v[l];
            v[k] = x;
            theta[k] = x / e.row_multipliers[k];
            explained += e.row_multipliers[k] * theta[k] * theta[k];
        }
        for (int k = 6; k >= 0; --k) {
            double x = theta[k];
            for (int l = k + 1; l < 7; ++l) x -= e.r_upper[e.row_start[k] + l - k - 1] * b[l];
            b[k] = x;
        }
        const double T = work.square[j];
        const double rss1 = T - explained;
        const double m0 = u[0] / W;
        const double rss0 = T - u[0] * m0;
        const double rms = rss1 / (W - 7.0);
        const double rms0 = rss0 / (W - 1.0);
        // The plain fit's test of variation works on the values as given.
        const double sum_of_squares = T + 2.0 * block.centre * u[0] + block.centre * block.centre * W;
        if (!has_variation(rss0, sum_of_squares) || !(rms > 0.0) || !(rms0 > 0.0)) {
            fits[j] = plain_fit(grid, tables, position, block, j, work);
            continue;
        }

        // Genotype g with P1 homologues h1 h2 and P2 homologues h3 h4 has the mean
        // b0 + e(h1) + e(h2) + e(h3) + e(h4) (e = 0 for the references 1 and 5). With e' the
        // effects centred within each parent and zeta = y - b0 - 2 mean(e of P1) - 2 mean(e of P2),
        //   -(y - mean)^2 / 2s = -zeta^2 / 2s + sum over the four homologues of zeta e'(h) / s
        //                        - (e'(h1) + e'(h2) + e'(h3) + e'(h4))^2 / 2s,
        // so the mixture of an individual needs 8 exponentials (one per homologue) instead of 36;
        // the last factor is the same for every individual.
        double effect[8] = {};
        for (int k = 0; k < 6; ++k) effect[model_homologue[k]] = b[k + 1];
        double mean1 = 0.0, mean2 = 0.0;
        for (int h = 0; h < 4; ++h) {
            mean1 += effect[h];
            mean2 += effect[h + 4];
        }
        mean1 /= 4.0;
        mean2 /= 4.0;
        double effect_size = 0.0;
        for (int h = 0; h < 4; ++h) {
            effect[h] -= mean1;
            effect[h + 4] -= mean2;
            effect_size = std::max({effect_size, std::fabs(effect[h]), std::fabs(effect[h + 4])});
        }
        const double shift = b[0] + 2.0 * mean1 + 2.0 * mean2;
        const double half_inverse = 0.5 / rms;
        double genotype_offset[G], genotype_factor[G];
        bool factorise = true;
        for (int g = 0; g < G; ++g) {
            const int* h = tables.homologues[g];
            const double d = effect[h[0] - 1] + effect[h[1] - 1] + effect[h[2] - 1] + effect[h[3] - 1];
            genotype_offset[g] = d;
            const double exponent = d * d * half_inverse;
            factorise = factorise && exponent <= factor_limit;
            genotype_factor[g] = std::exp(-exponent);
        }

        // ln L1 = sum of ln(mixture sums) - sum of zeta^2 / 2s: the mixture sums are multiplied
        // up and the logarithm taken once. Sums and the running product stay within 1e+-150
        // (the binary exponent taken out when the product leaves that range), so no product
        // leaves the range of doubles; a sum outside it is summed directly.
        double product = 1.0, logs = 0.0, squares = 0.0, ln_l0 = 0.0;
        int product_exponent = 0, individuals = 0;
        const double half_inverse0 = 0.5 / rms0;
        for (int i = 0; i < ni; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * nb + j;
            if (block.present[at] == 0.0 || !(work.individual_weight[i] > 0.0)) continue;
            ++individuals;
            const double zeta = block.centred[at] - shift;
            const double t = zeta * 2.0 * half_inverse;
            const double* p = grid.at(i, position);
            bool done = false;
            if (factorise && std::fabs(t) * 4.0 * effect_size <= factor_limit) {
                double homologue_factor[8], pair1[6], pair2[6];
                for (int h = 0; h < 8; ++h) homologue_factor[h] = std::exp(t * effect[h]);
                for (int a = 0; a < 6; ++a) {
                    const int* h1 = tables.homologues[6 * a];
                    const int* h2 = tables.homologues[a];
                    pair1[a] = homologue_factor[h1[0] - 1] * homologue_factor[h1[1] - 1];
                    pair2[a] = homologue_factor[h2[2] - 1] * homologue_factor[h2[3] - 1];
                }
                // (a probability of 0 adds nothing: every factor is finite)
                double sum = 0.0;
                for (int a = 0; a < 6; ++a) {
                    double inner = 0.0;
                    for (int c = 0; c < 6; ++c) inner += p[6 * a + c] * genotype_factor[6 * a + c] * pair2[c];
                    sum += pair1[a] * inner;
                }
                if (sum > 1e-150 && sum < 1e150) {
                    product *= sum;
                    if (!(product > 1e-150 && product < 1e150)) {
                        int e = 0;
                        product = std::frexp(product, &e);
                        product_exponent += e;
                    }
                    squares += zeta * zeta * half_inverse;
                    done = true;
                }
            }
            if (!done) {
                // The direct sum in the log domain.
                double top = -HUGE_VAL;
                for (int g = 0; g < G; ++g) {
                    if (!(p[g] > 0.0)) continue;
                    const double d = zeta - genotype_offset[g];
                    top = std::max(top, -(d * d) * half_inverse);
                }
                double scaled = 0.0;
                for (int g = 0; g < G; ++g) {
                    if (!(p[g] > 0.0)) continue;
                    const double d = zeta - genotype_offset[g];
                    scaled += p[g] * std::exp(-(d * d) * half_inverse - top);
                }
                logs += std::log(scaled) + top;
            }
            const double d0 = block.centred[at] - m0;
            ln_l0 += work.log_individual_weight[i] - d0 * d0 * half_inverse0;
        }
        constexpr double ln_2 = 0.6931471805599453;
        double ln_l1 = std::log(product) + product_exponent * ln_2 + logs - squares;
        ln_l1 -= individuals * std::log(std::sqrt(two_pi * rms));
        ln_l0 -= individuals * std::log(std::sqrt(two_pi * rms0));
        const double lod = (ln_l1 - ln_l0) * log10_e;
        if (std::isnan(ln_l1) || !std::isfinite(lod)) {
            fits[j] = plain_fit(grid, tables, position, block, j, work);
            continue;
        }
        fits[j] = {ln_l1, lod};
    }
}
