// Weighted least squares by orthogonal reduction: observations folded one at a time into
// D and a unit upper-triangular R by square-root-free Givens rotations (AS 274).
#include "least_squares.h"

#include <cmath>

#include "vector_units.h"

namespace {

// Position in r_upper of element (row, col) of R, row < col, both counted from 0.
inline int r_index(const lsq_engine& e, int row, int col) { return e.row_start[row] + col - row - 1; }

// Position of element (row, col), row < col, of a packed strict upper triangle of m columns.
inline int packed_strict(int m, int row, int col) { return row * (2 * m - row - 1) / 2 + col - row - 1; }

}  // namespace

void lsq_start(lsq_engine& e, int predictors, bool fit_constant) {
    const int k = predictors < 0 ? 0 : predictors + (fit_constant ? 1 : 0);
    e.column_count = k;
    e.observation_count = 0;
    e.error_ss = 0.0;
    e.row_multipliers.assign(k, 0.0);
    e.r_upper.assign(static_cast<std::size_t>(k) * (k > 0 ? k - 1 : 0) / 2, 0.0);
    e.projections.assign(k, 0.0);
    e.tolerances.assign(k, 0.0);
    e.residual_ss.assign(k, 0.0);
    e.column_order.resize(k);
    for (int i = 0; i < k; ++i) e.column_order[i] = fit_constant ? i : i + 1;
    // Row i holds the elements of columns i+1 .. k-1; the last row holds none (its start
    // is the end of the triangle).
    e.row_start.resize(k);
    int start = 0;
    for (int i = 0; i < k; ++i) {
        e.row_start[i] = start;
        start += k - i - 1;
    }
    e.started = true;
    e.tolerances_set = false;
    e.residuals_set = false;
}

namespace {

// Folds one row into D and R by square-root-free Givens rotations, and with_response the
// response y into the projections and error_ss. recorded: step (lsq_step_size(k) reals) gets
// each column's rotation and the weight left at the end, for lsq_replay_rows.
template <bool with_response, bool recorded>
void fold_row(lsq_engine& e, double weight, double* x, double y, double* step) {
    const int k = e.column_count;
    if constexpr (recorded) {
        for (int i = 0; i < k; ++i) {   // columns the row never reaches keep (0, 1, 0): no change
            step[3 * i] = 0.0;
            step[3 * i + 1] = 1.0;
            step[3 * i + 2] = 0.0;
        }
        step[3 * k] = 0.0;
    }
    e.observation_count += 1;
    e.residuals_set = false;
    double w = weight;
    int p = 0;
    for (int i = 0; i < k; ++i) {
        if (std::fabs(w) < lsq_zero_threshold) return;
        const double xi = x[i];
        if (std::fabs(xi) < lsq_zero_threshold) {
            p += k - i - 1;
            continue;
        }
        const double di = e.row_multipliers[i];
        const double dpi = di + w * xi * xi;
        const double cbar = di / dpi;
        const double sbar = w * xi / dpi;
        w = cbar * w;
        e.row_multipliers[i] = dpi;
        for (int j = i + 1; j < k; ++j) {
            const double xk = x[j];
            x[j] = xk - xi * e.r_upper[p];
            e.r_upper[p] = cbar * e.r_upper[p] + sbar * xk;
            ++p;
        }
        if constexpr (with_response) {
            const double yk = y;
            y = yk - xi * e.projections[i];
            e.projections[i] = cbar * e.projections[i] + sbar * yk;
        }
        if constexpr (recorded) {
            step[3 * i] = xi;
            step[3 * i + 1] = cbar;
            step[3 * i + 2] = sbar;
        }
    }
    if constexpr (with_response) e.error_ss += w * y * y;
    if constexpr (recorded) step[3 * k] = w;
}

}  // namespace

void lsq_include(lsq_engine& e, double weight, double* x, double y) {
    fold_row<true, false>(e, weight, x, y, nullptr);
}

void lsq_include_recorded(lsq_engine& e, double weight, double* x, double* step) {
    fold_row<false, true>(e, weight, x, 0.0, step);
}

void lsq_lanes_start(lsq_lane_factors& f, int columns) {
    f.column_count = columns;
    for (auto& row : f.row_multipliers)
        for (double& v : row) v = 0.0;
    for (auto& row : f.r_upper)
        for (double& v : row) v = 0.0;
    for (int& n : f.observation_count) n = 0;
}

// fold_row's rotations in every lane at once: a lane whose weight has run out, or whose row is 0
// in a column, keeps what it has there, as fold_row's return and skip do.
WIDEST_VECTORS void lsq_lanes_include(lsq_lane_factors& f, const double* weight, const double* row) {
    constexpr int L = lsq_lanes;
    const int k = f.column_count;
    alignas(64) double x[lsq_max_lane_columns][L], w[L], stopped[L], live[L], xi[L], cbar[L], sbar[L];
    for (int c = 0; c < k; ++c)
        for (int l = 0; l < L; ++l) x[c][l] = row[c];
    for (int l = 0; l < L; ++l) {
        const bool counted = weight[l] > 0.0;
        f.observation_count[l] += counted ? 1 : 0;
        w[l] = weight[l];
        stopped[l] = counted ? 0.0 : 1.0;
    }
    int p = 0;
    for (int i = 0; i < k; ++i) {
        double* d = f.row_multipliers[i];
#pragma omp simd
        for (int l = 0; l < L; ++l) {
            const bool stop = stopped[l] != 0.0 || std::fabs(w[l]) < lsq_zero_threshold;
            stopped[l] = stop ? 1.0 : 0.0;
            const double x_i = x[i][l];
            const bool on = !stop && !(std::fabs(x_i) < lsq_zero_threshold);
            const double di = d[l];
            const double dpi = di + w[l] * x_i * x_i;
            const double c = di / dpi;
            const double s = w[l] * x_i / dpi;
            w[l] = on ? c * w[l] : w[l];
            d[l] = on ? dpi : di;
            live[l] = on ? 1.0 : 0.0;
            xi[l] = x_i;
            cbar[l] = c;
            sbar[l] = s;
        }
        for (int j = i + 1; j < k; ++j, ++p) {
            double* r = f.r_upper[p];
#pragma omp simd
            for (int l = 0; l < L; ++l) {
                const double xk = x[j][l];
                const bool on = live[l] != 0.0;
                x[j][l] = on ? xk - xi[l] * r[l] : xk;
                r[l] = on ? cbar[l] * r[l] + sbar[l] * xk : r[l];
            }
        }
    }
}

WIDEST_VECTORS void lsq_lanes_from_cross_products(lsq_lane_factors& f, int k, int rows, const double* x,
                                                  const double* weight, bool* steady) {
    constexpr int L = lsq_lanes;
    // The cross products, upper triangle row by row (diagonal included); rows with a weight that
    // is not positive are left out, as lsq_lanes_include leaves them.
    constexpr int most = lsq_max_lane_columns * (lsq_max_lane_columns + 1) / 2;
    alignas(64) double a[most][L] = {};
    int observations[L] = {};
    for (int r = 0; r < rows; ++r) {
        const double* xr = x + static_cast<std::ptrdiff_t>(r) * k;
        alignas(64) double w[L];
        for (int l = 0; l < L; ++l) {
            const bool counted = weight[r * L + l] > 0.0;
            w[l] = counted ? weight[r * L + l] : 0.0;
            observations[l] += counted ? 1 : 0;
        }
        int p = 0;
        for (int i = 0; i < k; ++i)
            for (int j = i; j < k; ++j, ++p) {
                const double product = xr[i] * xr[j];   // (zeros too: a branch on them costs more)
#pragma omp simd
                for (int l = 0; l < L; ++l) a[p][l] += w[l] * product;
            }
    }
    lsq_lanes_factor_cross_products(f, k, a, observations, steady);
}

WIDEST_VECTORS void lsq_lanes_factor_cross_products(lsq_lane_factors& f, int k, const double (*a)[lsq_lanes],
                                                    const int* observations, bool* steady) {
    constexpr int L = lsq_lanes;
    lsq_lanes_start(f, k);
    for (int l = 0; l < L; ++l) f.observation_count[l] = observations[l];
    // D and R column by column: d_i = a_ii - sum over m < i of d_m r_mi^2, and
    // r_ij = (a_ij - sum over m < i of d_m r_mi r_mj) / d_i.
    const auto at = [k](int i, int j) { return i * k - i * (i - 1) / 2 + (j - i); };          // in a
    const auto upper = [k](int i, int j) { return i * (2 * k - i - 1) / 2 + (j - i - 1); };   // in r_upper
    alignas(64) double keeps[L];
    for (int l = 0; l < L; ++l) keeps[l] = 1.0;
    for (int i = 0; i < k; ++i) {
        double* d = f.row_multipliers[i];
#pragma omp simd
        for (int l = 0; l < L; ++l) {
            double di = a[at(i, i)][l];
            for (int m = 0; m < i; ++m) {
                const double rmi = f.r_upper[upper(m, i)][l];
                di -= f.row_multipliers[m][l] * rmi * rmi;
            }
            // (a column without weight keeps d_i = 0 and a row of zeros, as the folds leave it)
            const bool kept = a[at(i, i)][l] == 0.0 || di > 1e-8 * a[at(i, i)][l];
            keeps[l] = kept ? keeps[l] : 0.0;
            d[l] = kept ? di : 0.0;
        }
        alignas(64) double inverse[L];
#pragma omp simd
        for (int l = 0; l < L; ++l) inverse[l] = d[l] > 0.0 ? 1.0 / d[l] : 0.0;
        for (int j = i + 1; j < k; ++j) {
            double* r = f.r_upper[upper(i, j)];
#pragma omp simd
            for (int l = 0; l < L; ++l) {
                double v = a[at(i, j)][l];
                for (int m = 0; m < i; ++m)
                    v -= f.row_multipliers[m][l] * f.r_upper[upper(m, i)][l] * f.r_upper[upper(m, j)][l];
                r[l] = v * inverse[l];
            }
        }
    }
    for (int l = 0; l < L; ++l) steady[l] = keeps[l] != 0.0;
}

void lsq_lanes_engine(const lsq_lane_factors& f, int lane, lsq_engine& e) {
    const int k = f.column_count;
    lsq_start(e, k - 1, true);
    for (int i = 0; i < k; ++i) e.row_multipliers[i] = f.row_multipliers[i][lane];
    for (int p = 0; p < k * (k - 1) / 2; ++p) e.r_upper[p] = f.r_upper[p][lane];
    e.observation_count = f.observation_count[lane];
}

void lsq_set_tolerances(lsq_engine& e) {
    const int k = e.column_count;
    std::vector<double> s(k);
    for (int i = 0; i < k; ++i) s[i] = std::sqrt(std::fabs(e.row_multipliers[i]));
    for (int c = 0; c < k; ++c) {
        double total = s[c];
        for (int r = 0; r < c; ++r) total += std::fabs(e.r_upper[r_index(e, r, c)]) * s[r];
        e.tolerances[c] = lsq_tolerance_factor * total;
    }
    e.tolerances_set = true;
}

void lsq_check_singular(lsq_engine& e, bool* dependent, int& fault) {
    const int k = e.column_count;
    std::vector<double> s(k);
    for (int i = 0; i < k; ++i) s[i] = std::sqrt(std::fabs(e.row_multipliers[i]));
    if (!e.tolerances_set) lsq_set_tolerances(e);
    fault = 0;
    std::vector<double> x(k);
    for (int r = 0; r < k; ++r) {
        dependent[r] = false;
        if (s[r] > e.tolerances[r]) continue;
        dependent[r] = true;
        fault -= 1;
        if (r < k - 1) {
            // Move the information of the dropped column's row into the later rows.
            for (int c = 0; c <= r; ++c) x[c] = 0.0;
            for (int c = r + 1; c < k; ++c) {
                double& element = e.r_upper[r_index(e, r, c)];
                x[c] = element;
                element = 0.0;
            }
            const double y = e.projections[r];
            const double weight = e.row_multipliers[r];
            e.row_multipliers[r] = 0.0;
            e.projections[r] = 0.0;
            lsq_include(e, weight, x.data(), y);
            e.observation_count -= 1;
        } else {
            e.error_ss += e.row_multipliers[r] * e.projections[r] * e.projections[r];
        }
    }
}

void lsq_coefficients(lsq_engine& e, int m, double* coefficients, int& fault) {
    fault = 0;
    if (m < 1 || m > e.column_count) {
        fault = 4;
        return;
    }
    if (!e.tolerances_set) lsq_set_tolerances(e);
    for (int i = m - 1; i >= 0; --i) {
        if (std::sqrt(e.row_multipliers[i]) < e.tolerances[i]) {
            coefficients[i] = 0.0;
            e.row_multipliers[i] = 0.0;
            fault = -(i + 1);
            continue;
        }
        double b = e.projections[i];
        for (int j = i + 1; j < m; ++j) b -= e.r_upper[r_index(e, i, j)] * coefficients[j];
        coefficients[i] = b;
    }
}

void lsq_solve(const lsq_engine& e, int m, const double* projections, double* coefficients) {
    for (int i = m - 1; i >= 0; --i) {
        double b = projections[i];
        for (int j = i + 1; j < m; ++j) b -= e.r_upper[r_index(e, i, j)] * coefficients[j];
        coefficients[i] = b;
    }
}

double lsq_projections_from_cross_products(const lsq_engine& e, const double* cross_products,
                                           double* projections) {
    // Forward substitution R'v = X'Wy (v held in projections), then projections = v / D.
    const int k = e.column_count;
    for (int c = 0; c < k; ++c) {
        double x = cross_products[c];
        for (int r = 0; r < c; ++r) x -= e.r_upper[r_index(e, r, c)] * projections[r];
        projections[c] = x;
    }
    double explained = 0.0;
    for (int c = 0; c < k; ++c) {
        projections[c] = projections[c] / e.row_multipliers[c];
        explained += e.row_multipliers[c] * projections[c] * projections[c];
    }
    return explained;
}

void lsq_residual_ss(lsq_engine& e) {
    const int k = e.column_count;
    if (k > 0) {
        e.residual_ss[k - 1] = e.error_ss;
        for (int i = k - 1; i >= 1; --i)
            e.residual_ss[i - 1] = e.residual_ss[i] + e.row_multipliers[i] * e.projections[i] * e.projections[i];
    }
    e.residuals_set = true;
}

void lsq_covariance(lsq_engine& e, int m, double& residual_variance, double* covariance, int capacity,
                    double* std_errors, int& fault) {
    if (m < 1 || m > e.column_count) {
        // Outside the model no rows can be inverted; report it like the coefficient solver.
        fault = 4;
        return;
    }
    if (capacity < m * (m + 1) / 2) {
        fault = 1;
        return;
    }
    fault = 0;
    for (int row = 0; row < m; ++row)
        if (std::fabs(e.row_multipliers[row]) < lsq_zero_threshold) fault = -(row + 1);
    if (fault != 0) return;
    if (e.observation_count <= m) {
        fault = 2;
        return;
    }
    if (!e.residuals_set) lsq_residual_ss(e);
    residual_variance = e.residual_ss[m - 1] / (e.observation_count - m);

    // Inverse of the unit-diagonal R of the first m columns, from the bottom up.
    std::vector<double> inverse(static_cast<std::size_t>(m) * (m - 1) / 2, 0.0);
    for (int i = m - 2; i >= 0; --i) {
        for (int j = m - 1; j > i; --j) {
            double total = e.r_upper[r_index(e, i, j)];
            for (int l = i + 1; l < j; ++l) total += e.r_upper[r_index(e, i, l)] * inverse[packed_strict(m, l, j)];
            inverse[packed_strict(m, i, j)] = -total;
        }
    }

    int pos = 0;
    for (int i = 0; i < m; ++i) {
        for (int j = i; j < m; ++j) {
            double total = i == j ? 1.0 / e.row_multipliers[j] : inverse[packed_strict(m, i, j)] / e.row_multipliers[j];
            for (int l = j + 1; l < m; ++l)
                total += inverse[packed_strict(m, i, l)] * inverse[packed_strict(m, j, l)] / e.row_multipliers[l];
            covariance[pos++] = total * residual_variance;
        }
    }
    pos = 0;
    for (int i = 0; i < m; ++i) {
        std_errors[i] = std::sqrt(covariance[pos]);
        pos += m - i;
    }
}
