// The passes of the block fit by weighted sums per genotype (genotype_sums_fit.cpp), written once
// for the number type of the sums over individuals: genotype_sums_fit.cpp builds them in double
// (exact, no product fused with a sum), genotype_sums_screen.cpp in single precision for the
// screen (fused where the processor can). Only those two files include this header.
//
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
// position. The screening form (screened_sums) runs the same code with the sums over the
// individuals in single precision (the passes below take the number type `real`): twice the
// vector lanes, a shorter exponential; the fit from the sums stays in double.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "lane_exp.h"
#include "vector_units.h"
#include "weighted_fit_parts.h"
#include "weighted_regression.h"

namespace {

constexpr int G = qtl_genotype_count;
// The mixture densities are taken apart into one factor per homologue (below); factors whose
// exponents stay under this size lose no more than a few units in the last place, larger ones
// are left to the direct sum.
constexpr double factor_limit = 30.0;
// Columns whose genotype sums and mixture sums are taken side by side in one pass over the
// individuals (at most; a block of few columns takes few_columns).
constexpr int mixture_tile = 32;
constexpr int few_columns = 8;   // (a block of at most this many is taken this many side by side)

// The values of a block in the precision of the sums.
template <typename real> const real* centred_values(const response_block& block);
template <> inline const double* centred_values<double>(const response_block& block) { return block.centred.data(); }
template <> inline const float* centred_values<float>(const response_block& block) {
    return block.centred_single.data();
}
template <typename real> const real* present_marks(const response_block& block);
template <> inline const double* present_marks<double>(const response_block& block) { return block.present.data(); }
template <> inline const float* present_marks<float>(const response_block& block) {
    return block.present_single.data();
}

// e^x in vector lanes, in the precision of the sums.
inline double exp_in_lanes(double x) { return lane_exp(x); }
inline float exp_in_lanes(float x) { return lane_expf(x); }

// sums[(g0 + q) * nb + k] (q < n, k < width <= tile) gets the sum over the individuals, in
// order, of p(i, g0 + q) v(i, k) for v(i, k) = values[i * nb + k], leaving out the non-positive
// probabilities: n genotypes (4 or 8) and `tile` columns at a time, the sums held in registers
// (values must be readable `tile` columns on from each row: the block's padding). The sums are
// taken in `real` (as are the probabilities) and added to `sums` at the end.
template <typename real, int tile, int n>
WIDEST_VECTORS void add_genotypes(const real* probabilities, std::ptrdiff_t individual_stride, int g0, int ni,
                                  const real* values, int nb, int width, double* sums) {
    alignas(64) real total[n][tile] = {};
    for (int i = 0; i < ni; ++i) {
        const real* p = probabilities + i * individual_stride + g0;
        const real* v = values + static_cast<std::size_t>(i) * nb;
        // The n probabilities, those not positive as 0 (0 x v adds nothing), without a branch:
        // zeros are common and a branch on them is mispredicted half the time.
        typedef real n_reals __attribute__((vector_size(n * sizeof(real))));
        n_reals x;
        std::memcpy(&x, p, sizeof x);
        x = x > real(0) ? x : n_reals{};
        real pq[n];
        for (int q = 0; q < n; ++q) pq[q] = x[q];
#pragma GCC unroll 8
        for (int q = 0; q < n; ++q) {
#pragma omp simd
            for (int k = 0; k < tile; ++k) total[q][k] += pq[q] * v[k];
        }
    }
    for (int q = 0; q < n; ++q)
        for (int k = 0; k < width; ++k) sums[static_cast<std::size_t>(q) * nb + k] += total[q][k];
}

// The weighted sums of every column of the block: per genotype the sums of the centred values and
// of the weights (per column when values are missing), per column the weighted sum of squares, per
// individual its total weight. Each sum takes the individuals in order; whole tiles of columns
// are summed several genotypes at a time with the sums in registers (in `real`: 8 genotypes in
// single precision, whose sums take half the registers, else 4).
template <typename real, int tile>
WIDEST_VECTORS void sum_by_genotype(const double* probabilities, const real* probabilities_real,
                                    std::ptrdiff_t individual_stride, const response_block& block,
                                    block_fit_workspace& work) {
    const int ni = block.individual_count, nb = block.count;
    const bool missing = block.any_missing;
    work.sum.assign(static_cast<std::size_t>(G) * nb, 0.0);
    work.weight.assign(missing ? static_cast<std::size_t>(G) * nb : G, 0.0);
    work.square.assign(nb, 0.0);
    work.individual_weight.resize(ni);
    work.log_individual_weight.resize(ni);
    for (int first = 0; first < nb; first += tile) {
        const int width = std::min(tile, nb - first);
        // (all genotypes of one tile's values, then of its marks: each tile read again from cache)
        constexpr int n = sizeof(real) == sizeof(double) ? 4 : 8;
        for (int pass = 0; pass < (missing ? 2 : 1); ++pass) {
            const real* values = (pass == 0 ? centred_values<real>(block) : present_marks<real>(block)) + first;
            double* sums = (pass == 0 ? work.sum.data() : work.weight.data()) + first;
            int g0 = 0;
            for (; g0 + n <= G; g0 += n)
                add_genotypes<real, tile, n>(probabilities_real, individual_stride, g0, ni, values, nb, width,
                                             sums + static_cast<std::size_t>(g0) * nb);
            for (; g0 < G; g0 += 4)
                add_genotypes<real, tile, 4>(probabilities_real, individual_stride, g0, ni, values, nb, width,
                                             sums + static_cast<std::size_t>(g0) * nb);
        }
    }
    for (int i = 0; i < ni; ++i) {
        const double* p = probabilities + i * individual_stride;
        const double* z = &block.centred[static_cast<std::size_t>(i) * nb];
        double wi = 0.0;
        for (int g = 0; g < G; ++g) {
            const double pg = p[g];
            if (!(pg > 0.0)) continue;
            wi += pg;
            if (!missing) work.weight[g] += pg;
        }
        work.individual_weight[i] = wi;
        work.log_individual_weight[i] = wi > 0.0 ? std::log(wi) : 0.0;
        double* square = work.square.data();
#pragma omp simd
        for (int j = 0; j < nb; ++j) square[j] += wi * z[j] * z[j];
    }
}

// The total weight W of a design folded into e, or -1 when one of its columns is linearly
// dependent on the others (e checked for them).
double checked_total(lsq_engine& e, double total) {
    bool dependent[7];
    int fault = 0;
    lsq_check_singular(e, dependent, fault);
    return fault == 0 ? total : -1.0;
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
    return checked_total(e, total);
}

// The cross products of the design by genotype: per entry of X'X (upper triangle of the 7
// columns, row by row) the genotypes whose rows hold 1 in both columns. Usable (`zero_one`) when
// the design holds only 0 and 1, as the indicators do: X'WX is then a sum of weights.
constexpr int design_products = 7 * 8 / 2;
struct design_cross_products {
    bool zero_one = true;
    int count[design_products] = {};
    unsigned char genotype[design_products][G];
};

design_cross_products cross_products_of_design(const qtl_genotype_tables& tables) {
    design_cross_products c;
    double x[G][7];
    for (int g = 0; g < G; ++g) design_row(tables, g, x[g]);
    int p = 0;
    for (int i = 0; i < 7; ++i)
        for (int j = i; j < 7; ++j, ++p)
            for (int g = 0; g < G; ++g) {
                const double product = x[g][i] * x[g][j];
                if (product == 0.0) continue;
                c.zero_one = c.zero_one && product == 1.0;
                c.genotype[p][c.count[p]++] = static_cast<unsigned char>(g);
            }
    return c;
}

// fold_genotypes for up to lsq_lanes columns side by side (columns[l], l < count; their
// weights weight[g * stride + columns[l]]): the lanes of f, and each column's total weight W.
// lane_engine then gives column l's engine, checked for dependent columns, with the same
// values as fold_genotypes.
// A screen (real = float, `design` given) takes the factors from the cross products where they
// are steady, to the same values up to rounding.
template <typename real>
void fold_genotypes_side_by_side(lsq_lane_factors& f, const qtl_genotype_tables& tables,
                                 const design_cross_products* design, const double* weight, int stride,
                                 const int* columns, int count, double* total) {
    for (int l = 0; l < count; ++l) total[l] = 0.0;
    double w[G][lsq_lanes], x[G][7];
    for (int g = 0; g < G; ++g)
        for (int l = 0; l < lsq_lanes; ++l) {
            w[g][l] = l < count ? weight[static_cast<std::ptrdiff_t>(g) * stride + columns[l]] : 0.0;
            if (l < count && w[g][l] > 0.0) total[l] += w[g][l];
        }
    // (the design's rows, for the folds that take them row by row)
    const auto design_rows = [&] {
        for (int g = 0; g < G; ++g) design_row(tables, g, x[g]);
    };
    if constexpr (sizeof(real) != sizeof(double)) {
        bool steady[lsq_lanes];
        if (design && design->zero_one) {
            alignas(64) double cross[design_products][lsq_lanes] = {};
            int observations[lsq_lanes] = {};
            for (int g = 0; g < G; ++g)
                for (int l = 0; l < lsq_lanes; ++l) {
                    observations[l] += w[g][l] > 0.0 ? 1 : 0;
                    w[g][l] = w[g][l] > 0.0 ? w[g][l] : 0.0;
                }
            for (int p = 0; p < design_products; ++p)
                for (int n = 0; n < design->count[p]; ++n) {
                    const double* wg = w[design->genotype[p][n]];
#pragma omp simd
                    for (int l = 0; l < lsq_lanes; ++l) cross[p][l] += wg[l];
                }
            lsq_lanes_factor_cross_products(f, 7, cross, observations, steady);
        } else {
            design_rows();
            lsq_lanes_from_cross_products(f, 7, G, x[0], w[0], steady);
        }
        if (std::all_of(steady, steady + lsq_lanes, [](bool s) { return s; })) return;
    }
    design_rows();
    lsq_lanes_start(f, 7);
    for (int g = 0; g < G; ++g) lsq_lanes_include(f, w[g], x[g]);
}

// Lane l of f as an engine (into e), checked for dependent columns: the total weight, or -1
// when a column is linearly dependent on the others (as fold_genotypes).
double lane_engine(const lsq_lane_factors& f, int l, double total, lsq_engine& e) {
    lsq_lanes_engine(f, l, e);
    return checked_total(e, total);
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

// (The genotype factors by the library's exponential, or, for a screen in single precision, by
// the lanes' one.)
template <typename real>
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
    double exponent[G];
    for (int g = 0; g < G; ++g) {
        const int* hg = tables.homologues[g];
        const double d = h.effect[hg[0] - 1] + h.effect[hg[1] - 1] + h.effect[hg[2] - 1] + h.effect[hg[3] - 1];
        h.genotype_offset[g] = d;
        exponent[g] = d * d * h.half_inverse;
        h.factorise = h.factorise && exponent[g] <= factor_limit;
    }
    if constexpr (sizeof(real) == sizeof(double)) {
        for (int g = 0; g < G; ++g) h.genotype_factor[g] = std::exp(-exponent[g]);
    } else {
        // (factors are used only when every exponent is within factor_limit)
        alignas(64) float argument[G], factor[G];
        for (int g = 0; g < G; ++g) argument[g] = -static_cast<float>(std::min(exponent[g], factor_limit));
#pragma omp simd
        for (int g = 0; g < G; ++g) factor[g] = lane_expf(argument[g]);
        for (int g = 0; g < G; ++g) h.genotype_factor[g] = factor[g];
    }
    return h;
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

// Per column of a tile, its log-likelihoods' parts summed over its individuals: the product of
// the factorised mixture sums (product x 2^exponent), the log mixtures summed directly, the
// squares zeta^2 / 2s taken out of the factorised sums, the null model's log densities without
// ln sqrt(2 pi s0), and the individuals counted.
struct likelihood_parts {
    double product[mixture_tile], exponent[mixture_tile], logs[mixture_tile], squares[mixture_tile],
        ln_l0[mixture_tile], individuals[mixture_tile];
};

// The parts of the log-likelihoods of `width` columns of the block side by side (columns first ..
// first + width - 1; f[k], h[k] and use[k] for column first + k; columns not in use are left
// alone). An individual's mixture sum, with the common factor exp(-zeta^2 / 2s) taken out, is the
// sum over P1 pairs and P2 pairs of the homologue factors exp(t e'(h)), t = zeta / s; the sums
// and the running product stay within 1e+-150 (the binary exponent taken out when the product
// leaves that range), so no product leaves the range of doubles; a sum outside that range, or
// one whose factors are too large, is summed directly. Each column takes its individuals, and
// each sum its terms, in the order of that column alone. The factors and sums of an individual
// are taken in `real` (single precision: sums within 1e+-30), the running sums over individuals
// in double.
template <typename real, int tile>
WIDEST_VECTORS void side_by_side_likelihoods(const double* probabilities, const real* probabilities_real,
                                             std::ptrdiff_t individual_stride, const response_block& block,
                                             const block_fit_workspace& work, int first, int width,
                                             const sums_fit* f, const homologue_factors* h, const bool* use,
                                             likelihood_parts& parts) {
    const int ni = block.individual_count, nb = block.count;
    constexpr double sum_limit = sizeof(real) == sizeof(double) ? 1e150 : 1e30;
    alignas(64) real effect[8][tile], factor[G][tile];
    alignas(64) double shift[tile],
        half_inverse[tile], effect_size[tile], factorised[tile], in_use[tile],
        null_mean[tile], null_half_inverse[tile];
    for (int k = 0; k < tile; ++k) {
        const bool on = k < width && use[k];
        const bool split = on && h[k].factorise;
        for (int m = 0; m < 8; ++m) effect[m][k] = split ? static_cast<real>(h[k].effect[m]) : real(0);
        for (int g = 0; g < G; ++g) factor[g][k] = split ? static_cast<real>(h[k].genotype_factor[g]) : real(1);
        shift[k] = on ? h[k].shift : 0.0;
        half_inverse[k] = on ? h[k].half_inverse : 0.0;
        effect_size[k] = on ? h[k].effect_size : 0.0;
        factorised[k] = split ? 1.0 : 0.0;
        in_use[k] = on ? 1.0 : 0.0;
        null_mean[k] = on ? f[k].m0 : 0.0;
        null_half_inverse[k] = on ? 0.5 / f[k].rms0 : 0.0;
        parts.exponent[k] = parts.logs[k] = 0.0;
    }
    alignas(64) real t[tile], homologue_factor[8][tile], pair1[6][tile], pair2[6][tile], total[tile];
    alignas(64) double wide[tile], zeta[tile], counted[tile], factored[tile], direct[tile],
        product[tile], squares[tile], ln_l0[tile], individuals[tile];
    for (int k = 0; k < tile; ++k) {
        product[k] = 1.0;
        squares[k] = ln_l0[k] = individuals[k] = 0.0;
    }
    for (int i = 0; i < ni; ++i) {
        if (!(work.individual_weight[i] > 0.0)) continue;
        const double* p = probabilities + i * individual_stride;
        const double* z = &block.centred[static_cast<std::size_t>(i) * nb + first];
        const double* present = &block.present[static_cast<std::size_t>(i) * nb + first];
        // (every column of a tile is read: the block's padding stands behind the last)
#pragma omp simd
        for (int k = 0; k < tile; ++k) {
            const bool here = in_use[k] != 0.0 && present[k] != 0.0;
            zeta[k] = z[k] - shift[k];
            const double tk = zeta[k] * 2.0 * half_inverse[k];
            const bool in_range = here && factorised[k] != 0.0 && std::fabs(tk) * 4.0 * effect_size[k] <= factor_limit;
            counted[k] = here ? 1.0 : 0.0;
            factored[k] = in_range ? 1.0 : 0.0;
            wide[k] = in_range ? tk : 0.0;
        }
        // (conversions in loops of their own, which vectorise)
#pragma omp simd
        for (int k = 0; k < tile; ++k) t[k] = static_cast<real>(wide[k]);
        const real* p_real = probabilities_real + i * individual_stride;
        for (int m = 0; m < 8; ++m) {
#pragma omp simd
            for (int k = 0; k < tile; ++k) homologue_factor[m][k] = exp_in_lanes(t[k] * effect[m][k]);
        }
        for (int a = 0; a < 6; ++a) {
#pragma omp simd
            for (int k = 0; k < tile; ++k) {
                const int u = qtl_pair_members[a][0], v = qtl_pair_members[a][1];
                pair1[a][k] = homologue_factor[u][k] * homologue_factor[v][k];
                pair2[a][k] = homologue_factor[4 + u][k] * homologue_factor[4 + v][k];
            }
        }
        // Per column: over P1 pairs a, pair1 times the sum over P2 pairs c of p x genotype factor x
        // pair2, the sums held in registers.
#pragma omp simd
        for (int k = 0; k < tile; ++k) {
            real sum = 0;
#pragma GCC unroll 6
            for (int a = 0; a < 6; ++a) {
                real inner = 0;
#pragma GCC unroll 6
                for (int c = 0; c < 6; ++c) inner += p_real[6 * a + c] * factor[6 * a + c][k] * pair2[c][k];
                sum += pair1[a][k] * inner;
            }
            total[k] = sum;
        }
#pragma omp simd
        for (int k = 0; k < tile; ++k) wide[k] = static_cast<double>(total[k]);
        const double log_weight = work.log_individual_weight[i];
        double out_of_range = 0.0, any_direct = 0.0;
#pragma omp simd reduction(max : out_of_range, any_direct)
        for (int k = 0; k < tile; ++k) {
            const bool ok = factored[k] != 0.0 && wide[k] > 1 / sum_limit && wide[k] < sum_limit;
            const double now = ok ? product[k] * wide[k] : product[k];
            product[k] = now;
            out_of_range = std::max(out_of_range, now > 1e-150 && now < 1e150 ? 0.0 : 1.0);
            squares[k] += ok ? zeta[k] * zeta[k] * half_inverse[k] : 0.0;
            direct[k] = counted[k] != 0.0 && !ok ? 1.0 : 0.0;
            any_direct = std::max(any_direct, direct[k]);
            const double d0 = z[k] - null_mean[k];
            ln_l0[k] += counted[k] != 0.0 ? log_weight - d0 * d0 * null_half_inverse[k] : 0.0;
            individuals[k] += counted[k];
        }
        if (out_of_range != 0.0)
            for (int k = 0; k < width; ++k) {
                if (product[k] > 1e-150 && product[k] < 1e150) continue;
                int e = 0;
                product[k] = std::frexp(product[k], &e);
                parts.exponent[k] += e;
            }
        if (any_direct != 0.0)
            for (int k = 0; k < width; ++k)
                if (direct[k] != 0.0) parts.logs[k] += direct_log_mixture(h[k], p, zeta[k]);
    }
    for (int k = 0; k < tile; ++k) {
        parts.product[k] = product[k];
        parts.squares[k] = squares[k];
        parts.ln_l0[k] = ln_l0[k];
        parts.individuals[k] = individuals[k];
    }
}

// Column k's log-likelihoods of the QTL and null models and its LOD from its parts:
// ln L1 = ln(product) + logs - squares, each model less ln sqrt(2 pi s) per individual.
block_fit column_likelihoods(const likelihood_parts& parts, int k, const sums_fit& f) {
    constexpr double ln_2 = 0.6931471805599453;
    double ln_l1 = std::log(parts.product[k]) + parts.exponent[k] * ln_2 + parts.logs[k] - parts.squares[k];
    ln_l1 -= parts.individuals[k] * std::log(std::sqrt(fit_two_pi * f.rms));
    const double ln_l0 = parts.ln_l0[k] - parts.individuals[k] * std::log(std::sqrt(fit_two_pi * f.rms0));
    return {ln_l1, (ln_l1 - ln_l0) * fit_log10_e};
}

// fit_by_genotype_sums with the sums over individuals in `real`, `tile` columns side by side.
template <typename real, int tile>
int fit_by_sums_in(const double* probabilities, std::ptrdiff_t individual_stride, const qtl_genotype_tables& tables,
                   const response_block& block, block_fit_workspace& work, block_fit* fits) {
    const int nb = block.count;
    const bool missing = block.any_missing;
    // The position's probabilities side by side (in the grid each individual's lie far from the
    // next one's): every pass over the individuals below reads them from the cache.
    const double* scattered = probabilities;
    const std::ptrdiff_t scattered_stride = individual_stride;
    work.probabilities.resize(static_cast<std::size_t>(block.individual_count) * G);
    for (int i = 0; i < block.individual_count; ++i)
        std::copy_n(scattered + i * scattered_stride, G, &work.probabilities[static_cast<std::size_t>(i) * G]);
    probabilities = work.probabilities.data();
    individual_stride = G;
    // (and in the precision of the sums: a screen's in single precision, those not positive as 0)
    const real* probabilities_real = nullptr;
    if constexpr (sizeof(real) == sizeof(double)) {
        probabilities_real = probabilities;
    } else {
        work.probabilities_single.resize(work.probabilities.size());
        for (std::size_t at = 0; at < work.probabilities.size(); ++at) {
            const double p = work.probabilities[at];
            work.probabilities_single[at] = p > 0.0 ? static_cast<float>(p) : 0.0f;
        }
        probabilities_real = work.probabilities_single.data();
    }
    sum_by_genotype<real, tile>(probabilities, probabilities_real, individual_stride, block, work);
    // (a screen folds the designs of columns with missing values from their cross products)
    design_cross_products screen_design;
    const design_cross_products* design = nullptr;
    if constexpr (sizeof(real) != sizeof(double)) {
        if (missing) {
            screen_design = cross_products_of_design(tables);
            design = &screen_design;
        }
    }
    // Every column without missing values has the same weights (the same sums in the same order):
    // one factorisation serves them all; a column with missing values has its own.
    double shared_total = 0.0;
    bool shared_folded = !missing;
    if (!missing) shared_total = fold_genotypes(work.full, tables, work.weight.data(), 1);
    int settled_count = 0;
    for (int first = 0; first < nb; first += tile) {
        const int width = std::min(tile, nb - first);
        sums_fit f[tile];
        homologue_factors h[tile];
        bool settled[tile];
        // The columns with their own weights, folded side by side.
        int own_column[tile], own_lane[tile], own_count = 0;
        for (int k = 0; k < width; ++k) {
            const bool own = missing && block.column_missing[first + k];
            own_lane[k] = own ? own_count : -1;
            if (own) own_column[own_count++] = first + k;
        }
        lsq_lane_factors own_factors[(tile + lsq_lanes - 1) / lsq_lanes];
        double own_total[tile];
        for (int q = 0; q * lsq_lanes < own_count; ++q)
            fold_genotypes_side_by_side<real>(own_factors[q], tables, design, work.weight.data(), nb,
                                              own_column + q * lsq_lanes,
                                              std::min(lsq_lanes, own_count - q * lsq_lanes),
                                              own_total + q * lsq_lanes);
        for (int k = 0; k < width; ++k) {
            const int j = first + k;
            const bool own = own_lane[k] >= 0;
            if (!own && !shared_folded) {
                shared_total = fold_genotypes(work.full, tables, &work.weight[j], nb);
                shared_folded = true;
            }
            const double W = own ? lane_engine(own_factors[own_lane[k] / lsq_lanes], own_lane[k] % lsq_lanes,
                                               own_total[own_lane[k]], work.column)
                                 : shared_total;
            const lsq_engine& e = own ? work.column : work.full;
            settled[k] = W > 0.0 && std::llround(W) > 7 && fit_from_sums(e, tables, block, work, j, W, f[k]);
            if (settled[k]) h[k] = factor_by_homologue<real>(f[k], tables);
        }
        likelihood_parts parts;
        side_by_side_likelihoods<real, tile>(probabilities, probabilities_real, individual_stride, block, work,
                                             first, width, f, h, settled, parts);
        for (int k = 0; k < width; ++k) {
            const int j = first + k;
            bool done = settled[k];
            if (done) {
                fits[j] = column_likelihoods(parts, k, f[k]);
                done = !std::isnan(fits[j].log_likelihood) && std::isfinite(fits[j].lod);
            }
            if (done)
                ++settled_count;
            else
                fits[j] = fit_single_column(probabilities, individual_stride, tables, block, j, work);
        }
    }
    return settled_count;
}

}  // namespace
