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
// covariance: packed upper triangle, capacity >= m(m+1)/2; std_errors: m reals.
void lsq_covariance(lsq_engine& e, int m, double& residual_variance, double* covariance,
                    int capacity, double* std_errors, int& fault);
