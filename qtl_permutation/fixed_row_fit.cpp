// Weighted regression at one position with the row structure folded once and reused for
// every response vector.
#include "fixed_row_fit.h"

#include <algorithm>
#include <cmath>

#include "least_squares.h"
#include "weighted_regression.h"

namespace {

constexpr int G = qtl_genotype_count;
constexpr double two_pi = 6.283185307179586;
constexpr double log10_e = 0.4342944819032518;
constexpr int model_homologue[6] = {1, 2, 3, 5, 6, 7};   // 0-based homologues of M2 M3 M4 M6 M7 M8

// ln of sum over rows [begin, end) of weight * normal density, with the same fall-back to the
// log domain as the plain fit when the sum underflows or overflows. density(r) gives the
// exponent -(y - mean)^2 / (2 variance) of row r.
template <typename Exponent>
double log_mixture(const fixed_row_fit& f, int begin, int end, double variance, Exponent exponent) {
    // root is sqrt(2π·variance), the normal density's normaliser, shared by every row.
    const double root = std::sqrt(two_pi * variance);
    double sum = 0.0;
    for (int r = begin; r < end; ++r) sum += f.row_weight[r] * (std::exp(exponent(r)) / root);
    // The direct sum is used when it is positive and finite. Otherwise the largest exponent is
    // factored out, so exponents -800 and -801, which underflow exp to 0, become w1 + w2·e^-1
    // times e^-800.
    if (sum > 0.0 && std::isfinite(sum)) return std::log(sum);
    double top = -HUGE_VAL;
    for (int r = begin; r < end; ++r) top = std::max(top, exponent(r));
    double scaled = 0.0;
    for (int r = begin; r < end; ++r) scaled += f.row_weight[r] * std::exp(exponent(r) - top);
    return std::log(scaled) + top - std::log(root);
}

// The null model's mixture: every row of an individual has the same density, computed once.
double log_mixture_null(const fixed_row_fit& f, int begin, int end, double y, double mean, double variance) {
    const double root = std::sqrt(two_pi * variance);
    const double d = y - mean;
    const double exponent = -(d * d) / (2.0 * variance);
    const double density = std::exp(exponent) / root;
    double sum = 0.0;
    for (int r = begin; r < end; ++r) sum += f.row_weight[r] * density;
    if (sum > 0.0 && std::isfinite(sum)) return std::log(sum);
    // An empty range would give -inf here; fit_fixed_rows skips individuals with no rows before
    // calling.
    const double top = begin < end ? exponent : -HUGE_VAL;
    const double one = std::exp(exponent - top);
    double scaled = 0.0;
    for (int r = begin; r < end; ++r) scaled += f.row_weight[r] * one;
    return std::log(scaled) + top - std::log(root);
}

}  // namespace

// Rejects missing values and any value above 1e100 in size; a NaN also fails the <= test and is
// rejected.
bool values_suit_fixed_rows(const double* values, int individual_count) {
    for (int i = 0; i < individual_count; ++i)
        if (is_missing_trait(values[i]) || !(std::fabs(values[i]) <= 1e100)) return false;
    return true;
}

bool prepare_fixed_rows(const genotype_grid& grid, const qtl_genotype_tables& tables, int position,
                        fixed_row_fit& f) {
    const int ni = grid.individual_count;
    f.usable = false;
    f.individual_count = ni;
    f.row_genotype.clear();
    f.row_weight.clear();
    // row_begin has ni+1 entries, so the rows of individual i are [row_begin[i], row_begin[i+1]),
    // and an individual with no rows gets an empty range.
    f.row_begin.assign(ni + 1, 0);
    double W = 0.0;
    for (int i = 0; i < ni; ++i) {
        f.row_begin[i] = static_cast<int>(f.row_weight.size());
        const double* p = grid.at(i, position);
        for (int g = 0; g < G; ++g) {
            // Only positive probabilities become rows; zero, negative and NaN probabilities are
            // skipped.
            if (!(p[g] > 0.0)) continue;
            f.row_genotype.push_back(g);
            f.row_weight.push_back(p[g]);
            W += p[g];
        }
    }
    f.row_begin[ni] = static_cast<int>(f.row_weight.size());
    f.total_weight = W;
    // The rounded total weight must exceed 7, the full model's parameter count. W=7.4 rounds to 7
    // and is refused; W=7.6 rounds to 8 and leaves W-7 = 0.6 for the residual mean square.
    if (std::llround(W) <= 7) return false;

    // Full model: the rotations of lsq_include, recorded.
    const std::size_t n = f.row_weight.size();
    // Each row stores seven (x, cbar, sbar) triples, 21 doubles, so the fit can replay the
    // rotation for any response without rebuilding the design.
    f.full_step.assign(n * 21, 0.0);
    f.full_final_weight.assign(n, 0.0);
    lsq_engine e;
    lsq_start(e, 6, true);
    for (std::size_t r = 0; r < n; ++r) {
        double x[7];
        const double* ind = tables.indicator[f.row_genotype[r]];
        x[0] = 1.0;
        for (int j = 0; j < 6; ++j) x[j + 1] = ind[model_homologue[j]];
        double* step = &f.full_step[r * 21];
        for (int i = 0; i < 7; ++i) {   // columns a row never reaches keep (0, 1, 0): no change
            step[3 * i] = 0.0;
            step[3 * i + 1] = 1.0;
            step[3 * i + 2] = 0.0;
        }
        double w = f.row_weight[r];
        int pos = 0;
        bool ended = false;
        for (int i = 0; i < 7; ++i) {
            // Once the row's weight falls below the threshold, the remaining columns keep identity
            // triples and the row's final weight is 0, so it adds nothing to the error sum.
            if (std::fabs(w) < lsq_zero_threshold) {
                ended = true;
                break;
            }
            const double xi = x[i];
            // A zero entry leaves this column untouched, but pos must still skip its 7-i-1 entries
            // in the packed upper triangle.
            if (std::fabs(xi) < lsq_zero_threshold) {
                pos += 7 - i - 1;
                continue;
            }
            const double di = e.row_multipliers[i];
            // Square-root-free update: d' = d + w·x², cbar = d/d', sbar = w·x/d'. The row's weight
            // shrinks by cbar and the row's later entries are reduced by x times the stored R
            // entries.
            const double dpi = di + w * xi * xi;
            const double cbar = di / dpi;
            const double sbar = w * xi / dpi;
            w = cbar * w;
            e.row_multipliers[i] = dpi;
            for (int j = i + 1; j < 7; ++j) {
                const double xk = x[j];
                x[j] = xk - xi * e.r_upper[pos];
                e.r_upper[pos] = cbar * e.r_upper[pos] + sbar * xk;
                ++pos;
            }
            step[3 * i] = xi;
            step[3 * i + 1] = cbar;
            step[3 * i + 2] = sbar;
        }
        f.full_final_weight[r] = ended ? 0.0 : w;
    }
    // Dependent columns would change the response's projections during the check: leave such
    // positions to the plain fit.
    bool dependent[7];
    int fault = 0;
    lsq_check_singular(e, dependent, fault);
    if (fault != 0) return false;
    // R is kept for the back substitution in fit_fixed_rows. It is taken after the singularity
    // check, which found no dependent column on this path.
    std::copy(e.r_upper.begin(), e.r_upper.end(), f.r_upper);

    // Null model.
    f.null_step.assign(n * 2, 0.0);
    f.null_final_weight.assign(n, 0.0);
    double d0 = 0.0;
    // Constant-only model: d0 accumulates the row weights, so the replayed projection is a running
    // weighted mean. With weights 1 and 1 the steps are (0,1) then (0.5,0.5), giving (y1+y2)/2.
    for (std::size_t r = 0; r < n; ++r) {
        const double w = f.row_weight[r];
        if (std::fabs(w) < lsq_zero_threshold) {
            // A negligible weight keeps the mean unchanged (step 1, 0) and contributes no error.
            f.null_step[2 * r] = 1.0;
            continue;
        }
        const double dpi = d0 + w * 1.0 * 1.0;
        f.null_step[2 * r] = d0 / dpi;
        f.null_step[2 * r + 1] = w * 1.0 / dpi;
        f.null_final_weight[r] = d0 / dpi * w;
        d0 = dpi;
    }
    // usable turns true only here; each early return leaves the false set at entry.
    f.usable = true;
    return true;
}

// f must come from a successful prepare_fixed_rows on the same grid and position; values holds one
// response per individual.
position_result fit_fixed_rows(const fixed_row_fit& f, const qtl_genotype_tables& tables, const double* values) {
    position_result result;
    const double W = f.total_weight;
    const int ni = f.individual_count;

    double proj[7] = {}, error_ss = 0.0, proj0 = 0.0, error0 = 0.0, sum_of_squares = 0.0;
    for (int i = 0; i < ni; ++i) {
        const double value = values[i];
        // Every row of an individual replays the recorded full-model rotation and the null update,
        // with the individual's value as the response.
        for (int r = f.row_begin[i]; r < f.row_begin[i + 1]; ++r) {
            sum_of_squares += f.row_weight[r] * value * value;
            const double* step = &f.full_step[static_cast<std::size_t>(r) * 21];
            double y = value;
            for (int c = 0; c < 7; ++c) {
                const double yk = y;
                // Identity triples (0,1,0) leave both y and proj unchanged, so skipped columns
                // replay as no-ops.
                y = yk - step[3 * c] * proj[c];
                proj[c] = step[3 * c + 1] * proj[c] + step[3 * c + 2] * yk;
            }
            error_ss += f.full_final_weight[r] * y * y;

            // The null residual uses the running mean before this row's update, matching the order
            // within lsq_include.
            const double y0 = value - 1.0 * proj0;
            proj0 = f.null_step[2 * r] * proj0 + f.null_step[2 * r + 1] * value;
            error0 += f.null_final_weight[r] * y0 * y0;
        }
    }

    // Total weight stands in for the observation count: W-7 degrees of freedom for the full model
    // and W-1 for the null model.
    const double rms = error_ss / (W - 7.0);
    const double m0 = proj0;
    const double rms0 = error0 / (W - 1.0);
    // An early return leaves the default result, with settled false.
    if (!has_variation(error0, sum_of_squares) || !(rms > 0.0)) return result;

    // Coefficients by back substitution (no column falls below its tolerance here).
    double b[7];
    // row_start[i] is the offset of row i in the packed upper triangle, whose rows hold 6, 5, ...,
    // 0 off-diagonal entries; element (1,3) is at 6+3-1-1 = 7.
    static const int row_start[7] = {0, 6, 11, 15, 18, 20, 21};
    // The factorisation has a unit diagonal, so each coefficient is its projection minus the
    // already-solved terms, with no division.
    for (int i = 6; i >= 0; --i) {
        double v = proj[i];
        for (int j = i + 1; j < 7; ++j) v -= f.r_upper[row_start[i] + j - i - 1] * b[j];
        b[i] = v;
        if (!std::isfinite(v)) return result;
    }

    double mean_of_genotype[G];
    // A genotype's fitted mean is the constant plus the coefficients of the six modelled
    // homologues it carries.
    for (int g = 0; g < G; ++g) {
        double mu = b[0];
        for (int j = 0; j < 6; ++j) mu += b[j + 1] * tables.indicator[g][model_homologue[j]];
        mean_of_genotype[g] = mu;
    }
    double ln_l1 = 0.0, ln_l0 = 0.0;
    for (int i = 0; i < ni; ++i) {
        const int begin = f.row_begin[i], end = f.row_begin[i + 1];
        if (begin == end) continue;
        const double y = values[i];
        // Each individual's full-model likelihood is the probability-weighted mixture of normal
        // densities over its possible genotypes, with variance rms.
        ln_l1 += log_mixture(f, begin, end, rms, [&](int r) {
            const double d = y - mean_of_genotype[f.row_genotype[r]];
            return -(d * d) / (2.0 * rms);
        });
        // The null mixture uses the single fitted mean m0 and the variance rms0.
        ln_l0 += log_mixture_null(f, begin, end, y, m0, rms0);
    }
    // Converts the natural-log likelihood ratio to base 10; a difference of 2.302585 gives a LOD
    // of 1.
    const double lod = (ln_l1 - ln_l0) * log10_e;
    // The result is marked settled only when ln_l1 is a number and the LOD is finite.
    if (std::isnan(ln_l1) || !std::isfinite(lod)) return result;
    result.settled = true;
    result.log_likelihood = ln_l1;
    result.lod = lod;
    return result;
}
