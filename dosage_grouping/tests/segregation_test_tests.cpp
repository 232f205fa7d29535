// The segregation test with double reduction: expected classes, the fit, the rate search.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "segregation_test.h"

namespace {

observed_classes observe(std::vector<int> dosages) {
    return tabulate_observed(dosages.data(), static_cast<int>(dosages.size()));
}

// n offspring of dosage d, appended.
void add(std::vector<int>& v, int n, int d) { v.insert(v.end(), n, d); }

TEST(expected_distribution, classes_sorted_by_dosage_with_their_probabilities) {
    struct row {
        int p1, p2;
        double alpha;
        std::vector<int> dosage;
        std::vector<double> frequency;
    };
    const double a = 0.05;
    std::vector<row> rows = {
        {1, 0, 0.0, {0, 1}, {0.5, 0.5}},
        {2, 0, 0.0, {0, 1, 2}, {1.0 / 6, 4.0 / 6, 1.0 / 6}},   // first appearance would be 0, 2, 1
        {1, 1, 0.0, {0, 1, 2}, {0.25, 0.5, 0.25}},
        {0, 0, 0.0, {0}, {1.0}},
        {4, 0, 0.0, {2}, {1.0}},
        {3, 0, 0.0, {1, 2}, {0.5, 0.5}},
        // a simplex parent with double reduction gives the gamete 22 with alpha / 4
        {1, 0, a, {0, 1, 2}, {0.5 + a / 4, (1 - a) / 2, a / 4}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.p1 << " x " << r.p2 << " alpha " << r.alpha);
        expected_classes e = expected_distribution(r.p1, r.p2, r.alpha);
        ASSERT_EQ(e.count, static_cast<int>(r.dosage.size()));
        double sum = 0.0;
        for (int j = 0; j < e.count; ++j) {
            EXPECT_EQ(e.dosage[j], r.dosage[j]);
            EXPECT_NEAR(e.frequency[j], r.frequency[j], 1e-12);
            sum += e.frequency[j];
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
}

TEST(goodness_of_fit, statistic_significance_and_likelihood) {
    expected_classes half = expected_distribution(1, 0, 0.0);
    double likelihood = 0.0;

    // Perfect agreement: chi-square 0, p 1; likelihood 2!/(1! 1!) x 0.5 x 0.5.
    fit_result fit = goodness_of_fit(observe({0, 1}), half, likelihood);
    EXPECT_NEAR(fit.chi_square, 0.0, 1e-12);   // the gamete sums leave a rounding residue
    EXPECT_DOUBLE_EQ(fit.p, 1.0);
    EXPECT_NEAR(likelihood, 0.5, 1e-12);

    // 3 : 1 against 2 : 2 gives chi-square 1 on one degree of freedom (p = erfc(sqrt(1/2)));
    // likelihood 4 x 0.5^4 = 0.25. Missing offspring are not counted.
    fit = goodness_of_fit(observe({0, 0, 9, 0, 1}), half, likelihood);
    EXPECT_NEAR(fit.chi_square, 1.0, 1e-12);
    EXPECT_NEAR(fit.p, std::erfc(std::sqrt(0.5)), 1e-8);
    EXPECT_NEAR(likelihood, 0.25, 1e-12);

    // A dosage with no expected class, or nothing scored: -99 and the likelihood untouched.
    for (const std::vector<int>& dosages : std::vector<std::vector<int>>{{0, 1, 2}, {0, 7}, {9, 9}, {}}) {
        likelihood = 0.125;
        fit = goodness_of_fit(observe(dosages), half, likelihood);
        EXPECT_EQ(fit.chi_square, -99.0);
        EXPECT_EQ(fit.p, -99.0);
        EXPECT_EQ(likelihood, 0.125);
    }

    // One expected class: no degrees of freedom, p = 1.
    fit = goodness_of_fit(observe({2, 2, 2}), expected_distribution(4, 0, 0.0), likelihood);
    EXPECT_DOUBLE_EQ(fit.p, 1.0);
}

TEST(segregation_search, plain_fit_is_ok_at_rate_zero) {
    std::vector<int> v;
    add(v, 4, 0);
    add(v, 16, 1);
    add(v, 4, 2);
    segregation_result r = segregation_search(observe(v), 2, 0);
    EXPECT_STREQ(r.status, "OK");
    EXPECT_DOUBLE_EQ(r.p, 1.0);
    EXPECT_EQ(r.alpha, 0.0);
}

TEST(segregation_search, dosage_two_from_a_simplex_parent_needs_double_reduction) {
    // 15 x 0, 16 x 1, 1 x 2 from (1, 0). ln L(a) = const + 15 ln(1/2 + a/4) + 16 ln((1 - a)/2) + ln(a/4),
    // whose derivative 15/(2 + a) - 16/(1 - a) + 1/a changes sign between 0.09 and 0.10.
    std::vector<int> v;
    add(v, 15, 0);
    add(v, 16, 1);
    add(v, 1, 2);
    segregation_result r = segregation_search(observe(v), 1, 0);
    ASSERT_STREQ(r.status, "DR");
    auto log_l = [](double a) {
        return std::lgamma(33.0) - std::lgamma(16.0) - std::lgamma(17.0) + 15 * std::log(0.5 + a / 4) +
               16 * std::log((1 - a) / 2) + std::log(a / 4);
    };
    for (int k = 1; k <= rate_count; ++k)
        EXPECT_NEAR(r.rate_likelihood[k - 1], std::exp(log_l(0.01 * k)), 1e-12) << k;
    int expected_k = log_l(0.09) > log_l(0.10) ? 9 : 10;
    EXPECT_EQ(r.best_rate, expected_k);
    EXPECT_DOUBLE_EQ(r.alpha, 0.01 * expected_k);
    EXPECT_NEAR(r.likelihood, std::exp(log_l(r.alpha)), 1e-12);
    // The p of the fit at the chosen rate, three classes, two degrees of freedom.
    double a = r.alpha;
    double e[3] = {32 * (0.5 + a / 4), 32 * (1 - a) / 2, 32 * a / 4};
    double o[3] = {15, 16, 1};
    double chi = 0;
    for (int j = 0; j < 3; ++j) chi += (e[j] - o[j]) * (e[j] - o[j]) / e[j];
    EXPECT_NEAR(r.p, std::exp(-chi / 2), 1e-9);
}

TEST(segregation_search, impossible_at_every_rate_or_nothing_scored_is_np) {
    std::vector<std::vector<int>> cases = {
        {0, 1, 0, 1, 3},   // dosage 3 from (1, 0)
        {0, 1, 0, 1, 5},   // a value no parent pair can give
        {9, 9, 9},         // no scored offspring
        {},
    };
    for (const std::vector<int>& v : cases) {
        segregation_result r = segregation_search(observe(v), 1, 0);
        EXPECT_STREQ(r.status, "NP");
        EXPECT_EQ(r.p, -99.0);
        EXPECT_EQ(r.alpha, -1.0);
        for (double l : r.rate_likelihood) EXPECT_EQ(l, 0.0);
    }
}

TEST(segregation_search, equal_likelihoods_take_the_smallest_rate) {
    // So many offspring that the likelihood underflows to 0 at every rate: all 16 tie.
    std::vector<int> v;
    add(v, 3000, 0);
    add(v, 1, 2);
    segregation_result r = segregation_search(observe(v), 1, 0);
    ASSERT_STREQ(r.status, "DR");
    for (double l : r.rate_likelihood) EXPECT_EQ(l, 0.0);
    EXPECT_EQ(r.best_rate, 1);
    EXPECT_DOUBLE_EQ(r.alpha, 0.01);
}

TEST(recode_to_low_allele, high_dosage_markers_turn_to_the_other_allele) {
    int p1 = 4, p2 = 3;
    std::vector<int> column = {4, 3, 9, 4};
    EXPECT_TRUE(recode_to_low_allele(p1, p2, column.data(), 4));
    EXPECT_EQ(p1, 0);
    EXPECT_EQ(p2, 1);
    EXPECT_EQ(column, (std::vector<int>{0, 1, 9, 0}));

    // Sums up to 4, missing parents and parents outside 0 to 4 stay as read.
    struct row {
        int p1, p2;
    };
    for (row r : {row{2, 2}, row{9, 4}, row{4, 9}, row{6, 1}, row{-1, 4}}) {
        int a = r.p1, b = r.p2;
        std::vector<int> c = {1, 2};
        EXPECT_FALSE(recode_to_low_allele(a, b, c.data(), 2));
        EXPECT_EQ(a, r.p1);
        EXPECT_EQ(b, r.p2);
        EXPECT_EQ(c, (std::vector<int>{1, 2}));
    }
}

}  // namespace
