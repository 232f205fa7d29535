// The weighted fit at one position: missing values, the guard for too few individuals, dependent
// columns, and coefficients, standard errors and LOD against a fit by the normal equations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "qtl_scan.h"
#include "weighted_regression.h"

namespace {

const qtl_genotype_tables tables = make_qtl_genotype_tables();

TEST(weighted_regression, missing_trait_values) {
    struct { double value; bool missing; } cases[] = {
        {-99.0, true}, {-99.4, true}, {-98.5, true}, {-99.49, true},
        {-98.49, false}, {-99.5, false}, {-100.0, false}, {99.0, false}, {0.0, false}};
    for (const auto& c : cases) EXPECT_EQ(is_missing_trait(c.value), c.missing) << c.value;
}

// n individuals, each equally likely to be any genotype: the model cannot explain anything.
TEST(weighted_regression, uniform_probabilities_explain_nothing) {
    const int n = 10;
    std::vector<double> prob((n + 1) * 36, 1.0 / 36);
    std::vector<double> y = {3, 5, 4, 8, 6, 7, 2, 9, 5, 1, -99};   // the 11th is missing
    regression_workspace work;
    regression_fit f = weighted_regression(n + 1, prob.data(), 36, y.data(), tables, work);
    ASSERT_TRUE(f.fitted);
    EXPECT_NEAR(f.total_weight, n, 1e-12);
    const double mean = 5.0, rss = 4 + 0 + 1 + 9 + 1 + 4 + 9 + 16 + 0 + 16;   // 60
    EXPECT_NEAR(f.coefficient[0], mean, 1e-12);
    for (int j = 1; j < 7; ++j) EXPECT_NEAR(f.coefficient[j], 0.0, 1e-12);
    EXPECT_NEAR(f.error_mean_square, rss / (n - 7), 1e-12);
    EXPECT_EQ(f.percent_variance, 0.0);   // 100 (1 - 9/3) is negative
    // Both models give every individual the mean; only the variances differ (rss/3 and rss/9):
    // LOD = log10(e) (-n/2 ln(9/3) - rss/2 (3/rss - 9/rss)).
    EXPECT_NEAR(f.lod, 0.4342944819032518 * (-n / 2.0 * std::log(3.0) + 3.0), 1e-12);
}

TEST(weighted_regression, too_few_individuals_give_no_fit) {
    for (int n : {0, 1, 7, 8}) {
        std::vector<double> prob(n * 36, 1.0 / 36), y(n);
        for (int i = 0; i < n; ++i) y[i] = i * 1.5;
        regression_workspace work;
        regression_fit f = weighted_regression(n, prob.data(), 36, y.data(), tables, work);
        EXPECT_EQ(f.fitted, n == 8) << n;
        if (!f.fitted) {
            EXPECT_EQ(f.lod, 0.0);
        }
        EXPECT_TRUE(std::isfinite(f.lod) && std::isfinite(f.error_mean_square));
    }
}

TEST(weighted_regression, values_beyond_double_arithmetic_give_no_fit) {
    std::vector<double> prob(12 * 36, 1.0 / 36), y(12, 5.0);
    y[0] = 1e300;
    y[1] = -2e300;
    regression_workspace work;
    regression_fit f = weighted_regression(12, prob.data(), 36, y.data(), tables, work);
    EXPECT_FALSE(f.fitted);
    EXPECT_TRUE(f.too_large);
    EXPECT_EQ(f.lod, 0.0);
}

TEST(weighted_regression, constant_trait_has_no_evidence) {
    std::vector<double> prob(12 * 36, 1.0 / 36), y(12, 4.25);
    regression_workspace work;
    regression_fit f = weighted_regression(12, prob.data(), 36, y.data(), tables, work);
    EXPECT_EQ(f.lod, 0.0);
    EXPECT_EQ(f.percent_variance, 0.0);
    EXPECT_NEAR(f.coefficient[0], 4.25, 1e-12);
}

TEST(weighted_regression, columns_that_repeat_earlier_ones) {
    // Only P1 pairs (2,3) and (1,4) have weight: M3 equals M2 and M4 equals 1 - M2, so
    // predictors 2 and 3 are dependent and get coefficient 0.
    const int n = 12;
    std::vector<double> prob(n * 36, 0.0), y(n);
    for (int i = 0; i < n; ++i) {
        int p1 = i % 2 ? 3 : 2;          // (2,3) or (1,4)
        prob[i * 36 + 6 * p1 + i % 6] = 1.0;
        y[i] = 10 + (i % 2) * 2 + (i % 6) * 0.5 + (i % 4) * 0.1;
    }
    regression_workspace work;
    regression_fit f = weighted_regression(n, prob.data(), 36, y.data(), tables, work);
    ASSERT_TRUE(f.fitted);
    EXPECT_FALSE(f.dependent[0]);
    EXPECT_TRUE(f.dependent[1]);
    EXPECT_TRUE(f.dependent[2]);
    EXPECT_EQ(f.coefficient[2], 0.0);
    EXPECT_EQ(f.coefficient[3], 0.0);
    EXPECT_TRUE(std::isfinite(f.lod));
}

// The same fit by the normal equations X'WX b = X'Wy, solved by Gauss-Jordan elimination.
struct reference_fit {
    double b[7], se[7], rms, lod, percent;
};
reference_fit fit_by_normal_equations(int n, const std::vector<double>& prob, const std::vector<double>& y) {
    double a[7][14] = {}, rhs[7] = {};
    double W = 0;
    auto row_of = [](int g, double* x) {
        x[0] = 1;
        for (int j = 0; j < 6; ++j) x[j + 1] = tables.indicator[g][model_homologue[j]];
    };
    for (int i = 0; i < n; ++i)
        for (int g = 0; g < 36; ++g) {
            double w = prob[i * 36 + g], x[7];
            if (w <= 0) continue;
            W += w;
            row_of(g, x);
            for (int r = 0; r < 7; ++r) {
                rhs[r] += w * x[r] * y[i];
                for (int c = 0; c < 7; ++c) a[r][c] += w * x[r] * x[c];
            }
        }
    for (int r = 0; r < 7; ++r) a[r][7 + r] = 1;
    for (int c = 0; c < 7; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 7; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        std::swap(rhs[c], rhs[pivot]);
        double d = a[c][c];
        for (int k = 0; k < 14; ++k) a[c][k] /= d;
        rhs[c] /= d;
        for (int r = 0; r < 7; ++r) {
            if (r == c) continue;
            double f = a[r][c];
            for (int k = 0; k < 14; ++k) a[r][k] -= f * a[c][k];
            rhs[r] -= f * rhs[c];
        }
    }
    reference_fit out{};
    for (int j = 0; j < 7; ++j) out.b[j] = rhs[j];
    double rss = 0, rss0 = 0, mean = 0;
    for (int i = 0; i < n; ++i) mean += y[i];
    mean /= n;
    double mu[36];
    for (int g = 0; g < 36; ++g) {
        double x[7];
        row_of(g, x);
        mu[g] = 0;
        for (int j = 0; j < 7; ++j) mu[g] += x[j] * out.b[j];
    }
    for (int i = 0; i < n; ++i)
        for (int g = 0; g < 36; ++g) {
            double w = prob[i * 36 + g];
            rss += w * (y[i] - mu[g]) * (y[i] - mu[g]);
            rss0 += w * (y[i] - mean) * (y[i] - mean);
        }
    out.rms = rss / (W - 7);
    double rms0 = rss0 / (W - 1);
    out.percent = std::max(0.0, 100 * (1 - out.rms / rms0));
    // Standard errors with the observation count n: rss / (n - 7) times the inverse's diagonal.
    for (int j = 0; j < 7; ++j) out.se[j] = std::sqrt(rss / (n - 7) * a[j][7 + j]);
    double l1 = 0, l0 = 0;
    const double pi2 = 6.283185307179586;
    for (int i = 0; i < n; ++i) {
        double s1 = 0;
        for (int g = 0; g < 36; ++g) {
            double w = prob[i * 36 + g];
            if (w <= 0) continue;
            s1 += w * std::exp(-(y[i] - mu[g]) * (y[i] - mu[g]) / (2 * out.rms)) / std::sqrt(pi2 * out.rms);
        }
        l1 += std::log(s1);
        l0 += std::log(std::exp(-(y[i] - mean) * (y[i] - mean) / (2 * rms0)) / std::sqrt(pi2 * rms0));
    }
    out.lod = (l1 - l0) / std::log(10.0);
    return out;
}

TEST(weighted_regression, agrees_with_the_normal_equations) {
    // 12 individuals, each spread 0.7/0.2/0.1 over three genotypes; those weights add up to just
    // below 1 per individual, so W lands just below 12 and the observation count must be 12.
    const int n = 12;
    std::vector<double> prob(n * 36, 0.0), y(n);
    for (int i = 0; i < n; ++i) {
        prob[i * 36 + (i * 5) % 36] += 0.7;
        prob[i * 36 + (i * 11 + 3) % 36] += 0.2;
        prob[i * 36 + (i * 17 + 7) % 36] += 0.1;
        y[i] = 20 + 3 * tables.indicator[(i * 5) % 36][1] + 2 * tables.indicator[(i * 5) % 36][6] + (i % 3) * 0.7;
    }
    regression_workspace work;
    regression_fit f = weighted_regression(n, prob.data(), 36, y.data(), tables, work);
    ASSERT_TRUE(f.fitted);
    ASSERT_LT(f.total_weight, 12.0);
    reference_fit ref = fit_by_normal_equations(n, prob, y);
    for (int j = 0; j < 7; ++j) {
        EXPECT_NEAR(f.coefficient[j], ref.b[j], 1e-9) << j;
        EXPECT_NEAR(f.std_error[j], ref.se[j], 1e-9 * ref.se[j]) << j;
    }
    EXPECT_NEAR(f.error_mean_square, ref.rms, 1e-10);
    EXPECT_NEAR(f.percent_variance, ref.percent, 1e-8);
    EXPECT_NEAR(f.lod, ref.lod, 1e-9);
    EXPECT_GT(f.lod, 0.5);
}

TEST(weighted_regression, an_outlier_far_from_every_mean_keeps_the_lod_finite) {
    // 2000 individuals around 0 and one at 1e4: its density underflows in plain arithmetic.
    const int n = 2001;
    std::vector<double> prob(n * 36, 1.0 / 36), y(n);
    for (int i = 0; i < n; ++i) y[i] = (i % 7) * 0.01;
    y[n - 1] = 1e4;
    regression_workspace work;
    regression_fit f = weighted_regression(n, prob.data(), 36, y.data(), tables, work);
    ASSERT_TRUE(f.fitted);
    EXPECT_TRUE(std::isfinite(f.lod));
    EXPECT_TRUE(std::isfinite(f.log_likelihood));
    EXPECT_LT(std::fabs(f.lod), 10.0);
}

TEST(trait_scan, equal_fits_keep_the_first_position) {
    // Every individual has the same probabilities at positions 0 to 3: all fits are equal.
    genotype_grid grid;
    grid.individual_count = 10;
    grid.last_position = 3;
    grid.probability.assign(10 * 4 * 36, 0.0);
    std::vector<double> y(10);
    for (int i = 0; i < 10; ++i) {
        for (int p = 0; p < 4; ++p) grid.probability[(i * 4 + p) * 36 + (i * 7) % 36] = 1.0;
        y[i] = 1.0 + tables.indicator[(i * 7) % 36][2] + 0.1 * i;
    }
    regression_workspace work;
    std::vector<double> profile(4);
    trait_scan_result r = scan_trait(grid, tables, y.data(), work, profile.data());
    EXPECT_EQ(r.best_position, 0);
    for (double v : profile) EXPECT_EQ(v, profile[0]);
    EXPECT_EQ(max_lod_over_positions(grid, tables, y.data(), work), r.best.lod);
}

}  // namespace
