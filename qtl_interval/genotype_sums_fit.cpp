// The weighted regression of a block of response columns at one position from each column's
// weighted sums per genotype. A column enters the fit only through those sums: the rows of
// individual i all carry its value, so the sum over rows of w x y is the sum over genotypes of x
// times (the sum over individuals of p(i, g) y(i)), and one pass over the individuals gives the
// sums of every column (a product of the position's probabilities with the block's columns). The
// cross products of the design are those of the 36 genotypes weighted by their total probability,
// factorised once for the columns without missing values and once for each column with them;
// each column may have its own centre (the columns of several traits in one block). Exact in
// exact arithmetic: the same normal equations and likelihood as weighted_regression, with the
// values centred on the block's centre; the tests check the LOD against it to 1e-9 at every
// position.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "weighted_fit_parts.h"
#include "weighted_regression.h"

namespace {

constexpr int G = qtl_genotype_count;
// The mixture densities are taken apart into one factor per homologue (below); factors whose
// exponents stay under this size lose no more than a few units in the last place, larger ones
// are left to the direct sum.
constexpr double factor_limit = 30.0;

// The weighted sums of every column of the block in one pass over the individuals: per genotype
// the sums of the centred values and of the weights (per column when values are missing), per
// column the weighted sum of squares, per individual its total weight.
void sum_by_genotype(const double* probabilities, std::ptrdiff_t individual_stride, const response_block& block,
                     block_fit_workspace& work) {
    const int ni = block.individual_count, nb = block.count;
    const bool missing = block.any_missing;
    work.sum.assign(static_cast<std::size_t>(G) * nb, 0.0);
    work.weight.assign(missing ? static_cast<std::size_t>(G) * nb : G, 0.0);
    work.square.assign(nb, 0.0);
    work.individual_weight.resize(ni);
    work.log_individual_weight.resize(ni);
    for (int i = 0; i < ni; ++i) {
        const double* p = probabilities + i * individual_stride;
        const double* z = &block.centred[static_cast<std::size_t>(i) * nb];
        const double* m = &block.present[static_cast<std::size_t>(i) * nb];
        double wi = 0.0;
        for (int g = 0; g < G; ++g) {
            const double pg = p[g];
            if (!(pg > 0.0)) continue;
            wi += pg;
            // (each column's sums take the individuals in the same order, vectorised or not)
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
}

// Folds the 36 genotypes, each with its total weight (weight[g * stride]), into the engine: the
// weighted design of all rows of the position has the same cross products. Returns the total
// weight W, or -1 when a column is linearly dependent on the others.
double fold_genotypes(lsq_engine& e, const qtl_genotype_tables& tables, const double* weight, int stride) {
    lsq_start(e, 6, true);
    double total = 0.0;
    for (int g = 0; g < G; ++g) {
        const double w = weight[static_cast<std::ptrdiff_t>(g) * stride];
        if (!(w > 0.0)) continue;
        total += w;
        double x[7];
        design_row(tables, g, x);
        lsq_include(e, w, x, 0.0);
    }
    bool dependent[7];
    int fault = 0;
    lsq_check_singular(e, dependent, fault);
    return fault == 0 ? total : -1.0;
}

// The least-squares part of one column's fit.
struct sums_fit {
    double b[7];        // coefficients of the centred values
    double m0;          // the null model's mean of the centred values
    double rms, rms0;   // residual mean squares of the QTL and null models
};

// Column j's fit from its sums (design folded into e, total weight W). False when it has no
// variation (the plain fit's rules apply).
bool fit_from_sums(const lsq_engine& e, const qtl_genotype_tables& tables, const response_block& block,
                   const block_fit_workspace& work, int j, double W, sums_fit& f) {
    const int nb = block.count;
    // Normal equations' right-hand side, then the projections of AS 274 (X'WX = R'DR with R
    // unit upper triangular, X'Wy = R'D theta) and the coefficients (R b = theta).
    double u[7] = {};
    for (int g = 0; g < G; ++g) {
        const double s = work.sum[static_cast<std::size_t>(g) * nb + j];
        u[0] += s;
        for (int k = 0; k < 6; ++k) u[k + 1] += tables.indicator[g][model_homologue[k]] * s;
    }
    double theta[7];
    const double explained = lsq_projections_from_cross_products(e, u, theta);
    lsq_solve(e, 7, theta, f.b);
    const double T = work.square[j];
    const double rss1 = T - explained;
    f.m0 = u[0] / W;
    const double rss0 = T - u[0] * f.m0;
    f.rms = rss1 / (W - 7.0);
    f.rms0 = rss0 / (W - 1.0);
    // The plain fit's test of variation works on the values as given.
    const double centre = column_centre(block, j);
    const double sum_of_squares = T + 2.0 * centre * u[0] + centre * centre * W;
    return has_variation(rss0, sum_of_squares) && f.rms > 0.0 && f.rms0 > 0.0;
}

// The QTL model's densities taken apart by homologue. Genotype g with P1 homologues h1 h2 and P2
// homologues h3 h4 has the mean b0 + e(h1) + e(h2) + e(h3) + e(h4) (e = 0 for the references 1
// and 5). With e' the effects centred within each parent and zeta = y - b0 - 2 mean(e of P1) -
// 2 mean(e of P2),
//   -(y - mean)^2 / 2s = -zeta^2 / 2s + sum over the four homologues of zeta e'(h) / s
//                        - (e'(h1) + e'(h2) + e'(h3) + e'(h4))^2 / 2s,
// so the mixture of an individual needs 8 exponentials (one per homologue) instead of 36; the
// last factor is the same for every individual.
struct homologue_factors {
    double effect[8];              // e'
    double effect_size;            // the largest |e'|
    double shift;                  // zeta = centred value - shift
    double half_inverse;           // 1 / 2s
    double genotype_offset[G];     // e'(h1) + e'(h2) + e'(h3) + e'(h4)
    double genotype_factor[G];     // exp(-offset^2 / 2s)
    bool factorise;                // every genotype factor within factor_limit
};

homologue_factors factor_by_homologue(const sums_fit& f, const qtl_genotype_tables& tables) {
    homologue_factors h{};
    for (int k = 0; k < 6; ++k) h.effect[model_homologue[k]] = f.b[k + 1];
    double mean1 = 0.0, mean2 = 0.0;
    for (int a = 0; a < 4; ++a) {
        mean1 += h.effect[a];
        mean2 += h.effect[a + 4];
    }
    mean1 /= 4.0;
    mean2 /= 4.0;
    h.effect_size = 0.0;
    for (int a = 0; a < 4; ++a) {
        h.effect[a] -= mean1;
        h.effect[a + 4] -= mean2;
        h.effect_size = std::max({h.effect_size, std::fabs(h.effect[a]), std::fabs(h.effect[a + 4])});
    }
    h.shift = f.b[0] + 2.0 * mean1 + 2.0 * mean2;
    h.half_inverse = 0.5 / f.rms;
    h.factorise = true;
    for (int g = 0; g < G; ++g) {
        const int* hg = tables.homologues[g];
        const double d = h.effect[hg[0] - 1] + h.effect[hg[1] - 1] + h.effect[hg[2] - 1] + h.effect[hg[3] - 1];
        h.genotype_offset[g] = d;
        const double exponent = d * d * h.half_inverse;
        h.factorise = h.factorise && exponent <= factor_limit;
        h.genotype_factor[g] = std::exp(-exponent);
    }
    return h;
}

// The mixture sums of up to four individuals (count), each with the common factor
// exp(-zeta^2 / 2s) taken out, from their 36 probabilities p[k] and t[k] = zeta / s: the sum over
// P1 pairs and P2 pairs of the homologue factors. The individuals are summed side by side, each
// in the order of one individual alone (the sums do not wait on one another).
void factorised_mixtures(const homologue_factors& h, const qtl_genotype_tables& tables, int count,
                         const double* const* p, const double* t, double* sum) {
    constexpr int lanes = 4;
    static const double no_probabilities[G] = {};
    const double* q[lanes];
    double pair1[lanes][6], pair2[lanes][6];
    for (int k = 0; k < lanes; ++k) {
        q[k] = k < count ? p[k] : no_probabilities;
        double homologue_factor[8];
        for (int m = 0; m < 8; ++m) homologue_factor[m] = k < count ? std::exp(t[k] * h.effect[m]) : 1.0;
        for (int a = 0; a < 6; ++a) {
            const int* h1 = tables.homologues[6 * a];
            const int* h2 = tables.homologues[a];
            pair1[k][a] = homologue_factor[h1[0] - 1] * homologue_factor[h1[1] - 1];
            pair2[k][a] = homologue_factor[h2[2] - 1] * homologue_factor[h2[3] - 1];
        }
    }
    // (a probability of 0 adds nothing: every factor is finite; four named sums stay in registers)
    double total0 = 0.0, total1 = 0.0, total2 = 0.0, total3 = 0.0;
    for (int a = 0; a < 6; ++a) {
        double inner0 = 0.0, inner1 = 0.0, inner2 = 0.0, inner3 = 0.0;
        for (int c = 0; c < 6; ++c) {
            const int g = 6 * a + c;
            const double factor = h.genotype_factor[g];
            inner0 += q[0][g] * factor * pair2[0][c];
            inner1 += q[1][g] * factor * pair2[1][c];
            inner2 += q[2][g] * factor * pair2[2][c];
            inner3 += q[3][g] * factor * pair2[3][c];
        }
        total0 += pair1[0][a] * inner0;
        total1 += pair1[1][a] * inner1;
        total2 += pair1[2][a] * inner2;
        total3 += pair1[3][a] * inner3;
    }
    const double total[lanes] = {total0, total1, total2, total3};
    for (int k = 0; k < count; ++k) sum[k] = total[k];
}

// ln of an individual's mixture sum by the direct sum in the log domain, without ln sqrt(2 pi s).
double direct_log_mixture(const homologue_factors& h, const double* p, double zeta) {
    double top = -HUGE_VAL;
    for (int g = 0; g < G; ++g) {
        if (!(p[g] > 0.0)) continue;
        const double d = zeta - h.genotype_offset[g];
        top = std::max(top, -(d * d) * h.half_inverse);
    }
    double scaled = 0.0;
    for (int g = 0; g < G; ++g) {
        if (!(p[g] > 0.0)) continue;
        const double d = zeta - h.genotype_offset[g];
        scaled += p[g] * std::exp(-(d * d) * h.half_inverse - top);
    }
    return std::log(scaled) + top;
}

// Column j's log-likelihoods of the QTL and null models and its LOD. ln L1 = sum of ln(mixture
// sums) - sum of zeta^2 / 2s: the mixture sums are multiplied up and the logarithm taken once.
// Sums and the running product stay within 1e+-150 (the binary exponent taken out when the
// product leaves that range), so no product leaves the range of doubles; a sum outside it is
// summed directly.
block_fit sums_likelihoods(const double* probabilities, std::ptrdiff_t individual_stride,
                           const qtl_genotype_tables& tables, const response_block& block,
                           block_fit_workspace& work, int j, const sums_fit& f) {
    const homologue_factors h = factor_by_homologue(f, tables);
    const int ni = block.individual_count, nb = block.count;

    // The factorised mixture sums of the individuals whose factors stay in range, four at a time.
    work.mixture.assign(ni, 0.0);
    int waiting = 0;
    int waiting_individual[4];
    const double* waiting_p[4];
    double waiting_t[4], sums[4];
    const auto sum_waiting = [&] {
        factorised_mixtures(h, tables, waiting, waiting_p, waiting_t, sums);
        for (int k = 0; k < waiting; ++k) work.mixture[waiting_individual[k]] = sums[k];
        waiting = 0;
    };
    for (int i = 0; i < ni && h.factorise; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * nb + j;
        if (block.present[at] == 0.0 || !(work.individual_weight[i] > 0.0)) continue;
        const double zeta = block.centred[at] - h.shift;
        const double t = zeta * 2.0 * h.half_inverse;
        if (!(std::fabs(t) * 4.0 * h.effect_size <= factor_limit)) continue;
        waiting_individual[waiting] = i;
        waiting_p[waiting] = probabilities + i * individual_stride;
        waiting_t[waiting] = t;
        if (++waiting == 4) sum_waiting();
    }
    if (waiting > 0) sum_waiting();

    double product = 1.0, logs = 0.0, squares = 0.0, ln_l0 = 0.0;
    int product_exponent = 0, individuals = 0;
    const double half_inverse0 = 0.5 / f.rms0;
    for (int i = 0; i < ni; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * nb + j;
        if (block.present[at] == 0.0 || !(work.individual_weight[i] > 0.0)) continue;
        ++individuals;
        const double zeta = block.centred[at] - h.shift;
        const double t = zeta * 2.0 * h.half_inverse;
        const double* p = probabilities + i * individual_stride;
        bool done = false;
        if (h.factorise && std::fabs(t) * 4.0 * h.effect_size <= factor_limit) {
            const double sum = work.mixture[i];
            if (sum > 1e-150 && sum < 1e150) {
                product *= sum;
                if (!(product > 1e-150 && product < 1e150)) {
                    int e = 0;
                    product = std::frexp(product, &e);
                    product_exponent += e;
                }
                squares += zeta * zeta * h.half_inverse;
                done = true;
            }
        }
        if (!done) logs += direct_log_mixture(h, p, zeta);
        const double d0 = block.centred[at] - f.m0;
        ln_l0 += work.log_individual_weight[i] - d0 * d0 * half_inverse0;
    }
    constexpr double ln_2 = 0.6931471805599453;
    double ln_l1 = std::log(product) + product_exponent * ln_2 + logs - squares;
    ln_l1 -= individuals * std::log(std::sqrt(fit_two_pi * f.rms));
    ln_l0 -= individuals * std::log(std::sqrt(fit_two_pi * f.rms0));
    return {ln_l1, (ln_l1 - ln_l0) * fit_log10_e};
}

}  // namespace

int fit_by_genotype_sums(const double* probabilities, std::ptrdiff_t individual_stride,
                          const qtl_genotype_tables& tables, const response_block& block,
                          block_fit_workspace& work, block_fit* fits) {
    const int nb = block.count;
    const bool missing = block.any_missing;
    sum_by_genotype(probabilities, individual_stride, block, work);
    // Every column without missing values has the same weights (the same sums in the same order):
    // one factorisation serves them all; a column with missing values has its own.
    double shared_total = 0.0;
    bool shared_folded = !missing;
    if (!missing) shared_total = fold_genotypes(work.full, tables, work.weight.data(), 1);
    int settled_count = 0;
    for (int j = 0; j < nb; ++j) {
        const bool own = missing && block.column_missing[j];
        if (!own && !shared_folded) {
            shared_total = fold_genotypes(work.full, tables, &work.weight[j], nb);
            shared_folded = true;
        }
        const double W = own ? fold_genotypes(work.column, tables, &work.weight[j], nb) : shared_total;
        const lsq_engine& e = own ? work.column : work.full;
        sums_fit f;
        bool settled = W > 0.0 && std::llround(W) > 7 && fit_from_sums(e, tables, block, work, j, W, f);
        if (settled) {
            fits[j] = sums_likelihoods(probabilities, individual_stride, tables, block, work, j, f);
            settled = !std::isnan(fits[j].log_likelihood) && std::isfinite(fits[j].lod);
        }
        if (settled)
            ++settled_count;
        else
            fits[j] = fit_single_column(probabilities, individual_stride, tables, block, j, work);
    }
    return settled_count;
}
