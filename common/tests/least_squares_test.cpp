// The orthogonal-reduction least-squares engine against direct solutions and its edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "least_squares.h"

namespace {

// Weighted problem: rows of k values (the constant's 1 first when fitted), weights, responses.
struct problem {
    int k = 0;
    std::vector<std::vector<double>> x;
    std::vector<double> w, y;
};

problem random_problem(unsigned seed, int n, int predictors) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-2.0, 2.0), weight(0.1, 3.0);
    problem p;
    p.k = predictors + 1;
    for (int i = 0; i < n; ++i) {
        std::vector<double> row{1.0};
        for (int j = 0; j < predictors; ++j) row.push_back(u(gen));
        double y = 0.7;
        for (int j = 1; j <= predictors; ++j) y += j * 0.5 * row[j];
        p.x.push_back(row);
        p.w.push_back(weight(gen));
        p.y.push_back(y + u(gen));
    }
    return p;
}

void fold(lsq_engine& e, const problem& p) {
    lsq_start(e, p.k - 1, true);
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        std::vector<double> row = p.x[i];
        lsq_include(e, p.w[i], row.data(), p.y[i]);
    }
}

// Direct weighted fit of the first m columns by the normal equations and Gauss-Jordan
// elimination: the coefficients, the residual sum of squares and the inverse of X'WX.
struct direct_fit {
    std::vector<double> b;
    double rss = 0.0;
    std::vector<std::vector<double>> inverse;
};

direct_fit solve_direct(const problem& p, int m) {
    std::vector<std::vector<double>> a(m, std::vector<double>(2 * m + 1, 0.0));
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) a[r][c] += p.w[i] * p.x[i][r] * p.x[i][c];
            a[r][2 * m] += p.w[i] * p.x[i][r] * p.y[i];
        }
    }
    for (int r = 0; r < m; ++r) a[r][m + r] = 1.0;
    for (int c = 0; c < m; ++c) {
        int pivot = c;
        for (int r = c + 1; r < m; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        const double d = a[c][c];
        for (double& v : a[c]) v /= d;
        for (int r = 0; r < m; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int j = 0; j <= 2 * m; ++j) a[r][j] -= f * a[c][j];
        }
    }
    direct_fit f;
    for (int r = 0; r < m; ++r) {
        f.b.push_back(a[r][2 * m]);
        f.inverse.emplace_back(a[r].begin() + m, a[r].begin() + 2 * m);
    }
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        double fitted = 0.0;
        for (int c = 0; c < m; ++c) fitted += f.b[c] * p.x[i][c];
        f.rss += p.w[i] * (p.y[i] - fitted) * (p.y[i] - fitted);
    }
    return f;
}

}  // namespace

TEST(LeastSquares, RandomWeightedProblemMatchesTheNormalEquations) {
    const problem p = random_problem(12345, 40, 4);
    const int k = p.k, n = 40;
    lsq_engine e;
    fold(e, p);
    EXPECT_EQ(e.observation_count, n);

    std::vector<double> b(k);
    int fault = -1;
    lsq_coefficients(e, k, b.data(), fault);
    EXPECT_EQ(fault, 0);
    const direct_fit d = solve_direct(p, k);
    for (int c = 0; c < k; ++c) EXPECT_NEAR(b[c], d.b[c], 1e-10) << c;

    // Nested models: residual_ss(i) is the fit of the first i columns alone.
    lsq_residual_ss(e);
    for (int m = 1; m <= k; ++m) EXPECT_NEAR(e.residual_ss[m - 1], solve_direct(p, m).rss, 1e-9) << m;
    EXPECT_NEAR(e.error_ss, d.rss, 1e-9);

    double variance = 0.0;
    std::vector<double> cov(k * (k + 1) / 2), se(k);
    lsq_covariance(e, k, variance, cov.data(), static_cast<int>(cov.size()), se.data(), fault);
    EXPECT_EQ(fault, 0);
    EXPECT_NEAR(variance, d.rss / (n - k), 1e-11);
    int pos = 0;
    for (int i = 0; i < k; ++i) {
        for (int j = i; j < k; ++j) EXPECT_NEAR(cov[pos++], variance * d.inverse[i][j], 1e-12) << i << "," << j;
        EXPECT_NEAR(se[i], std::sqrt(variance * d.inverse[i][i]), 1e-12) << i;
    }
}

TEST(LeastSquares, PointsOnALineGiveItsInterceptAndSlope) {
    lsq_engine e;
    lsq_start(e, 1, true);
    for (double t : {0.0, 1.0, 2.5, 4.0, 7.0}) {
        double row[2] = {1.0, t};
        lsq_include(e, 1.0, row, 3.0 - 0.5 * t);
    }
    double b[2];
    int fault = -1;
    lsq_coefficients(e, 2, b, fault);
    EXPECT_EQ(fault, 0);
    EXPECT_NEAR(b[0], 3.0, 1e-13);
    EXPECT_NEAR(b[1], -0.5, 1e-13);
    EXPECT_NEAR(e.error_ss, 0.0, 1e-25);
    EXPECT_EQ(e.column_order, (std::vector<int>{0, 1}));
}

TEST(LeastSquares, ZeroWeightAndZeroRowLeaveTheFactorisationAlone) {
    const problem p = random_problem(7, 6, 2);
    lsq_engine e;
    fold(e, p);
    const lsq_engine before = e;

    // Only the count of observations moves (and the sum of squares for the row of zeros).
    lsq_engine expected = before;
    double row[3] = {1.0, 2.0, -1.0};
    lsq_include(e, 0.0, row, 5.0);
    expected.observation_count += 1;
    EXPECT_TRUE(e == expected);

    double zero[3] = {0.0, 0.0, 0.0};
    lsq_include(e, 2.0, zero, 3.0);
    expected.observation_count += 1;
    EXPECT_DOUBLE_EQ(e.error_ss, before.error_ss + 2.0 * 9.0);
    expected.error_ss = e.error_ss;
    EXPECT_TRUE(e == expected);
}

// Rows folded with their rotations recorded, then responses replayed through them, give the
// projections and residual sum of squares of folding each response with lsq_include, bit for
// bit; lsq_solve then gives lsq_coefficients' coefficients. Among the rows one has no weight and
// one a zero in the first column (rotations that change nothing).
TEST(LeastSquares, ReplayedRotationsEqualFoldingEachResponse) {
    problem p = random_problem(11, 25, 3);
    p.w[4] = 0.0;
    p.x[7][0] = 0.0;
    const int k = p.k, n = static_cast<int>(p.x.size()), size = lsq_step_size(k);
    lsq_engine recorded;
    lsq_start(recorded, k, false);
    std::vector<double> steps(static_cast<std::size_t>(n) * size);
    for (int i = 0; i < n; ++i) {
        std::vector<double> row = p.x[i];
        lsq_include_recorded(recorded, p.w[i], row.data(), &steps[static_cast<std::size_t>(i) * size]);
    }
    EXPECT_EQ(steps[7 * size], 0.0);       // the zero: no rotation in the first column
    EXPECT_EQ(steps[7 * size + 1], 1.0);
    EXPECT_EQ(steps[4 * size + 3 * k], 0.0);   // no weight left at the end of the row without any
    for (int response = 0; response < 2; ++response) {
        // The second response gives rows 3r, 3r+1, 3r+2 one value, replayed in one call.
        const int run = response == 0 ? 1 : 3;
        std::vector<double> y = p.y;
        if (response == 1)
            for (int i = 0; i < n; ++i) y[i] = std::sin(3.0 * (i / run));
        lsq_engine direct;
        lsq_start(direct, k, false);
        for (int i = 0; i < n; ++i) {
            std::vector<double> row = p.x[i];
            lsq_include(direct, p.w[i], row.data(), y[i]);
        }
        std::vector<double> projections(k, 0.0);
        double error_ss = 0.0;
        for (int i = 0; i < n; i += run)
            lsq_replay_rows(&steps[static_cast<std::size_t>(i) * size], k, std::min(run, n - i), y[i],
                            projections.data(), error_ss);
        EXPECT_EQ(projections, direct.projections) << response;
        EXPECT_EQ(error_ss, direct.error_ss) << response;

        std::vector<double> solved(k), coefficients(k);
        lsq_solve(recorded, k, projections.data(), solved.data());
        int fault = 0;
        lsq_coefficients(direct, k, coefficients.data(), fault);
        EXPECT_EQ(fault, 0);
        EXPECT_EQ(solved, coefficients) << response;
    }
}

// A response known only by its cross products X'Wy gets the projections of folding it, and the
// explained sum of squares b'X'Wy of the normal equations.
TEST(LeastSquares, ProjectionsFromCrossProducts) {
    const problem p = random_problem(21, 30, 4);
    lsq_engine e;
    fold(e, p);
    std::vector<double> cross(p.k, 0.0);
    for (std::size_t i = 0; i < p.x.size(); ++i)
        for (int c = 0; c < p.k; ++c) cross[c] += p.w[i] * p.x[i][c] * p.y[i];
    std::vector<double> projections(p.k);
    const double explained = lsq_projections_from_cross_products(e, cross.data(), projections.data());
    for (int c = 0; c < p.k; ++c) EXPECT_NEAR(projections[c], e.projections[c], 1e-10) << c;
    const direct_fit d = solve_direct(p, p.k);
    double expected = 0.0;
    for (int c = 0; c < p.k; ++c) expected += d.b[c] * cross[c];
    EXPECT_NEAR(explained, expected, 1e-9 * std::fabs(expected));
}

TEST(LeastSquares, IdenticalColumnsGetAZeroCoefficient) {
    lsq_engine e;
    lsq_start(e, 2, false);
    EXPECT_EQ(e.column_order, (std::vector<int>{1, 2}));
    const double t[4] = {1.0, 2.0, 3.0, 5.0};
    for (double v : t) {
        double row[2] = {v, v};
        lsq_include(e, 1.0, row, 2.0 * v + (v == 3.0 ? 0.1 : 0.0));
    }
    double b[2] = {-1, -1};
    int fault = 0;
    lsq_coefficients(e, 2, b, fault);
    EXPECT_EQ(fault, -2);
    EXPECT_EQ(b[1], 0.0);
    // Column 1 alone: b = sum(x y) / sum(x x) = (2*39 + 0.3) / 39.
    EXPECT_NEAR(b[0], (78.0 + 0.3) / 39.0, 1e-13);

    double variance = 0.0, cov[3], se[2];
    lsq_covariance(e, 2, variance, cov, 3, se, fault);
    EXPECT_EQ(fault, -2);
}

TEST(LeastSquares, SingularityCheckRemovesADependentColumn) {
    // Column 4 = column 2 + column 3: after the check the other columns fit as if it were absent.
    problem p = random_problem(99, 20, 3);
    for (auto& row : p.x) row[3] = row[1] + row[2];
    lsq_engine e;
    fold(e, p);
    bool dependent[4];
    int fault = 0;
    lsq_check_singular(e, dependent, fault);
    EXPECT_EQ(fault, -1);
    EXPECT_FALSE(dependent[0]);
    EXPECT_FALSE(dependent[1]);
    EXPECT_FALSE(dependent[2]);
    EXPECT_TRUE(dependent[3]);
    EXPECT_EQ(e.observation_count, 20);

    double b[4];
    lsq_coefficients(e, 4, b, fault);
    EXPECT_EQ(fault, -4);
    EXPECT_EQ(b[3], 0.0);
    const direct_fit d = solve_direct(p, 3);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[c], d.b[c], 1e-10) << c;
    lsq_residual_ss(e);
    EXPECT_NEAR(e.residual_ss[3], d.rss, 1e-9);
}

TEST(LeastSquares, FaultsOfCoefficientsAndCovariance) {
    lsq_engine e;
    lsq_start(e, 1, true);
    for (double t : {1.0, 2.0}) {
        double row[2] = {1.0, t};
        lsq_include(e, 1.0, row, t);
    }
    double b[2];
    int fault = 0;
    for (int m : {0, 3}) {
        lsq_coefficients(e, m, b, fault);
        EXPECT_EQ(fault, 4) << m;
    }
    double variance = 0.0, cov[3], se[2];
    lsq_covariance(e, 2, variance, cov, 2, se, fault);  // room for 2 of the 3 packed values
    EXPECT_EQ(fault, 1);
    lsq_covariance(e, 2, variance, cov, 3, se, fault);  // two observations, two coefficients
    EXPECT_EQ(fault, 2);
    lsq_covariance(e, 3, variance, cov, 6, se, fault);  // more columns than the model has
    EXPECT_EQ(fault, 4);
}

TEST(LeastSquares, EnginesOnSeveralThreadsAgreeWithOneThread) {
    std::vector<problem> problems;
    for (unsigned s = 0; s < 4; ++s) problems.push_back(random_problem(100 + s, 30, 3));
    auto solve = [](const problem& p, std::vector<double>& b) {
        lsq_engine e;
        for (int repeat = 0; repeat < 200; ++repeat) {
            fold(e, p);
            int fault = 0;
            lsq_coefficients(e, p.k, b.data(), fault);
        }
    };
    std::vector<std::vector<double>> serial(4, std::vector<double>(4)), parallel = serial;
    for (int i = 0; i < 4; ++i) solve(problems[i], serial[i]);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(solve, std::cref(problems[i]), std::ref(parallel[i]));
    for (auto& t : threads) t.join();
    EXPECT_EQ(serial, parallel);
}

namespace {

// Uniform numbers in [0, 1) from a small generator of the test's own.
struct test_uniform {
    std::uint32_t state;
    double operator()() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

// 36 rows of 7 columns like the block fit's designs: the constant, then 0/1 indicators; design 1
// has columns 2 and 3 equal (aliased), design 2 a column that is 0 in every row.
std::vector<std::array<double, 7>> indicator_design(int design, test_uniform& next) {
    std::vector<std::array<double, 7>> rows(36);
    for (auto& x : rows) {
        x[0] = 1.0;
        for (int c = 1; c < 7; ++c) x[c] = next() < 0.4 ? 1.0 : 0.0;
        if (design == 1) x[3] = x[2];
        if (design == 2) x[5] = 0.0;
    }
    return rows;
}

}  // namespace

// Side-by-side lanes give each lane's D and R bit for bit as lsq_include of that lane's rows
// (rows of weight 0 left out), for designs with aliased columns, zero rows and tiny weights.
TEST(LeastSquares, SideBySideLanesFoldAsLsqIncludeBitForBit) {
    test_uniform next{12345};
    for (int design = 0; design < 3; ++design) {
        const std::vector<std::array<double, 7>> rows = indicator_design(design, next);
        std::vector<std::array<double, lsq_lanes>> weight(36);
        for (auto& w : weight)
            for (int l = 0; l < lsq_lanes; ++l) {
                const double u = next();
                w[l] = u < 0.2 ? 0.0 : u < 0.25 ? 1e-310 : u < 0.3 ? 1e-12 * u : 10.0 * u;
            }
        lsq_lane_factors f;
        lsq_lanes_start(f, 7);
        for (int g = 0; g < 36; ++g) lsq_lanes_include(f, weight[g].data(), rows[g].data());
        for (int l = 0; l < lsq_lanes; ++l) {
            lsq_engine plain, lane;
            lsq_start(plain, 6, true);
            for (int g = 0; g < 36; ++g) {
                if (!(weight[g][l] > 0.0)) continue;
                std::array<double, 7> x = rows[g];
                lsq_include(plain, weight[g][l], x.data(), 0.0);
            }
            lsq_lanes_engine(f, l, lane);
            EXPECT_EQ(lane.observation_count, plain.observation_count);
            for (int i = 0; i < 7; ++i) EXPECT_EQ(lane.row_multipliers[i], plain.row_multipliers[i]) << design << " " << l;
            for (std::size_t p = 0; p < plain.r_upper.size(); ++p)
                EXPECT_EQ(lane.r_upper[p], plain.r_upper[p]) << design << " " << l << " " << p;
        }
    }
}

// The factors from the cross products against the folds, on the designs of the block fit: close
// where every column stands on its own (a column that is 0 in every row included), and marked
// unsteady where two columns are equal in every row.
TEST(LeastSquares, LanesFromCrossProductsAgreeWithTheFoldsOrSayTheyCannot) {
    test_uniform next{777};
    for (int design = 0; design < 3; ++design) {
        const std::vector<std::array<double, 7>> rows = indicator_design(design, next);
        std::vector<double> x(36 * 7), weight(36 * lsq_lanes);
        for (int g = 0; g < 36; ++g) {
            std::copy(rows[g].begin(), rows[g].end(), &x[g * 7]);
            for (int l = 0; l < lsq_lanes; ++l) weight[g * lsq_lanes + l] = next() < 0.1 ? 0.0 : 0.05 + next();
        }
        lsq_lane_factors folded, crossed;
        lsq_lanes_start(folded, 7);
        for (int g = 0; g < 36; ++g) lsq_lanes_include(folded, &weight[g * lsq_lanes], &x[g * 7]);
        bool steady[lsq_lanes];
        lsq_lanes_from_cross_products(crossed, 7, 36, x.data(), weight.data(), steady);
        for (int l = 0; l < lsq_lanes; ++l) {
            if (design == 1) {
                EXPECT_FALSE(steady[l]) << "lane " << l;
                continue;
            }
            ASSERT_TRUE(steady[l]) << "design " << design << ", lane " << l;
            EXPECT_EQ(crossed.observation_count[l], folded.observation_count[l]);
            for (int i = 0; i < 7; ++i)
                EXPECT_NEAR(crossed.row_multipliers[i][l], folded.row_multipliers[i][l],
                            1e-10 * std::fabs(folded.row_multipliers[i][l]))
                    << design << " " << l << " " << i;
            for (int p = 0; p < 21; ++p)
                EXPECT_NEAR(crossed.r_upper[p][l], folded.r_upper[p][l],
                            1e-10 * (1.0 + std::fabs(folded.r_upper[p][l])))
                    << design << " " << l << " " << p;
        }
    }
}

