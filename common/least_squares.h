// Weighted least squares by orthogonal reduction (AS 274, square-root-free Givens rotations).
// One engine holds one regression problem; each thread uses an engine of its own.
// Arrays are indexed from 0 here: column c of the text is index c-1.
#pragma once
#include <vector>

struct lsq_engine {
    int column_count = 0;                 // k
    int observation_count = 0;
    std::vector<double> row_multipliers;  // k: diagonal D
    std::vector<double> r_upper;          // k(k-1)/2: strict upper triangle of R, row by row
    std::vector<double> projections;      // k
    std::vector<double> tolerances;       // k
    std::vector<double> residual_ss;      // k
    double error_ss = 0.0;
    std::vector<int> column_order;        // k
    std::vector<int> row_start;           // k: 0-based start of each row in r_upper
    bool started = false;
    bool tolerances_set = false;
    bool residuals_set = false;
    bool operator==(const lsq_engine&) const = default;
};

inline constexpr double lsq_tolerance_factor = 2.220446049250313e-15;
inline constexpr double lsq_zero_threshold = 2.2250738585072014e-307;

void lsq_start(lsq_engine& e, int predictors, bool fit_constant);
// x: k reals (the constant's 1 first when fitted); used as work space and changed.
void lsq_include(lsq_engine& e, double weight, double* x, double y);
void lsq_set_tolerances(lsq_engine& e);
// dependent: k flags (true = removed as linearly dependent); fault = -(number removed).
void lsq_check_singular(lsq_engine& e, bool* dependent, int& fault);
// coefficients: m reals.
void lsq_coefficients(lsq_engine& e, int m, double* coefficients, int& fault);
void lsq_residual_ss(lsq_engine& e);
// Rows folded without a response, their rotations recorded, so that any number of responses
// can follow later (lsq_replay_rows) with the arithmetic lsq_include would have done for each.
// x: k reals, changed; step: lsq_step_size(k) reals, per column the row's value there and the
// rotation (x, cbar, sbar), (0, 1, 0) for a column the row leaves alone, then the weight left
// at the end of the row (0 when it ran out).
constexpr int lsq_step_size(int k) { return 3 * k + 1; }
void lsq_include_recorded(lsq_engine& e, double weight, double* x, double* step);

// Carries the response y through `rows` recorded rows (steps: rows x lsq_step_size(k)) as
// lsq_include would: projections (k reals) and error_ss are updated. Inline so that a caller
// with a fixed k gets the loops unrolled.
inline void lsq_replay_rows(const double* steps, int k, int rows, double y, double* projections,
                            double& error_ss) {
    const int size = lsq_step_size(k);
    for (int r = 0; r < rows; ++r, steps += size) {
        double v = y;
        for (int c = 0; c < k; ++c) {
            const double yk = v;
            v = yk - steps[3 * c] * projections[c];
            projections[c] = steps[3 * c + 1] * projections[c] + steps[3 * c + 2] * yk;
        }
        error_ss += steps[3 * k] * v * v;
    }
}

// Several factorisations side by side, one per lane, of designs that share their rows but weigh
// them differently (the same design under other weights): each lane's D and R are bit for bit
// those of lsq_include on that lane's rows with the response 0 (its projections stay 0). At most
// lsq_max_lane_columns columns.
inline constexpr int lsq_lanes = 8;
inline constexpr int lsq_max_lane_columns = 8;
struct lsq_lane_factors {
    int column_count = 0;
    alignas(64) double row_multipliers[lsq_max_lane_columns][lsq_lanes];
    alignas(64) double r_upper[lsq_max_lane_columns * (lsq_max_lane_columns - 1) / 2][lsq_lanes];
    int observation_count[lsq_lanes];
};
void lsq_lanes_start(lsq_lane_factors& f, int columns);
// Folds the row x (k reals, the same for every lane) with weight[l] in lane l (lsq_lanes
// weights); a lane whose weight is not positive leaves the row out.
void lsq_lanes_include(lsq_lane_factors& f, const double* weight, const double* x);
// Lane l as an engine of lsq_start(e, k - 1, true) into which its rows were folded.
void lsq_lanes_engine(const lsq_lane_factors& f, int lane, lsq_engine& e);
// The factors of lsq_lanes_include's folds of `rows` rows (x: rows x k, weights: rows x
// lsq_lanes, weight[r * lsq_lanes + l] for lane l) worked out from each lane's cross products
// X'WX (X'WX = R'DR), several times faster, but not to the last bit: within a few units of
// rounding times the design's condition number. For screens whose results are checked
// otherwise. Returns, per lane in steady[l], whether every pivot kept at least 8 of its cross
// product's 16 digits; where one did not (a column nearly or wholly dependent on the others),
// fold the lane's rows with lsq_lanes_include instead.
void lsq_lanes_from_cross_products(lsq_lane_factors& f, int k, int rows, const double* x, const double* weight,
                                   bool* steady);
// The second half of lsq_lanes_from_cross_products, for callers that sum the cross products
// their own way: cross[p][l] holds lane l's X'WX, its upper triangle row by row (diagonal
// included, k (k + 1) / 2 entries), observations[l] its number of rows of positive weight.
void lsq_lanes_factor_cross_products(lsq_lane_factors& f, int k, const double (*cross)[lsq_lanes],
                                     const int* observations, bool* steady);

// Back substitution R b = projections over the first m columns, without the tolerance test of
// lsq_coefficients (for a factorisation that lsq_check_singular passed whole).
// projections, coefficients: m reals.
void lsq_solve(const lsq_engine& e, int m, const double* projections, double* coefficients);

// The projections of a response known only through its cross products with the columns
// (X'Wy = R'D projections), for the rows folded into e. cross_products, projections: k reals.
// Returns the sum of squares the columns explain, the sum of D times the squared projections.
double lsq_projections_from_cross_products(const lsq_engine& e, const double* cross_products,
                                           double* projections);

// covariance: packed upper triangle, capacity >= m(m+1)/2; std_errors: m reals.
void lsq_covariance(lsq_engine& e, int m, double& residual_variance, double* covariance,
                    int capacity, double* std_errors, int& fault);
