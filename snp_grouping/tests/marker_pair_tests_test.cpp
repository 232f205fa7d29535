// The score classes and the chi-square test of one marker pair, on tables small enough to
// work out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "marker_pair_tests.h"
#include "probability.h"

namespace {

struct test_marker {
    int p1, p2;
    std::vector<int> scores;
};

marker_scores make_family(const std::vector<test_marker>& markers) {
    marker_scores data;
    data.individual_count = markers.empty() ? 0 : static_cast<int>(markers[0].scores.size());
    data.marker_count = static_cast<int>(markers.size());
    for (const test_marker& m : markers) {
        data.marker_name.push_back(std::string(30, ' '));
        data.p1_dosage.push_back(m.p1);
        data.p2_dosage.push_back(m.p2);
        data.scores.insert(data.scores.end(), m.scores.begin(), m.scores.end());
    }
    return data;
}

marker_classes classify_all(const marker_scores& data) {
    marker_classes classes = make_marker_classes(data);
    for (int m = 0; m < data.marker_count; ++m) classify_marker(data, m, classes);
    return classes;
}

constexpr int M = missing_class;

TEST(score_classes, recoding_and_order_of_first_appearance) {
    struct row {
        const char* what;
        test_marker marker;
        std::vector<int> class_of;
        int count;
    };
    const std::vector<row> rows = {
        {"duplex x duplex: 0 joins 1, 4 joins 3", {2, 2, {0, 1, 2, 3, 4, 9}}, {0, 0, 1, 2, 2, M}, 3},
        {"duplex x duplex, 4 seen first", {2, 2, {4, 2, 0, 3}}, {0, 1, 2, 0}, 3},
        {"other parents: no recoding", {2, 1, {0, 1, 2, 3, 4, 9}}, {0, 1, 2, 3, 4, M}, 5},
        {"classes in order of first appearance", {1, 1, {3, 3, 9, 1}}, {0, 0, M, 1}, 2},
        {"only missing scores: no class", {1, 0, {9, 9, 9, 9}}, {M, M, M, M}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        marker_classes classes = classify_all(make_family({r.marker}));
        EXPECT_EQ(std::vector<int>(classes.class_of.begin(), classes.class_of.end()), r.class_of);
        EXPECT_EQ(classes.class_count[0], r.count);
    }
}

TEST(pair_test, statistic_degrees_of_freedom_and_probability) {
    struct row {
        const char* what;
        test_marker a, b;
        double chi;   // by hand
        int df;
        double p;     // upper tail of the chi-square distribution
        double p_tolerance;
    };
    // Two identical two-class markers over 4 individuals: E = 1 in every cell, chi = 4.
    // P(chi2(1) > 4) = erfc(sqrt 2) = 0.0455002638963584; P(chi2(2) > 4) = exp(-2).
    const std::vector<row> rows = {
        {"identical, two classes", {1, 0, {0, 0, 1, 1}}, {1, 0, {0, 0, 1, 1}}, 4.0, 1, 0.0455002638963584, 1e-8},
        {"independent: chi 0, probability 1", {1, 0, {0, 0, 1, 1}}, {1, 0, {0, 1, 0, 1}}, 0.0, 1, 1.0, 0.0},
        {"a class whose individuals are missing at the other marker: empty row, still in df",
         {1, 1, {0, 0, 1, 1, 2}}, {1, 0, {0, 0, 1, 1, 9}}, 4.0, 2, std::exp(-2.0), 1e-8},
        {"missing at either marker leaves the individual out",
         {1, 0, {0, 9, 0, 1, 1, 1}}, {1, 0, {0, 1, 0, 9, 1, 1}}, 4.0, 1, 0.0455002638963584, 1e-8},
        {"one class: no degrees of freedom, probability 1", {1, 1, {1, 1, 1, 1}}, {1, 0, {0, 0, 1, 1}}, 0.0, 0,
         1.0, 0.0},
        {"no individual scored at both: chi 0, probability 1", {1, 0, {0, 1, 9, 9}}, {1, 0, {9, 9, 0, 1}}, 0.0, 1,
         1.0, 0.0},
        {"duplex x duplex recoding leaves two classes", {2, 2, {0, 1, 3, 4}}, {1, 0, {0, 0, 1, 1}}, 4.0, 1,
         0.0455002638963584, 1e-8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        marker_classes classes = classify_all(make_family({r.a, r.b}));
        double chi = -1.0;
        int df = -1;
        pair_chi_square(classes, 0, 1, chi, df);
        EXPECT_NEAR(chi, r.chi, 1e-12);
        EXPECT_EQ(df, r.df);
        EXPECT_NEAR(test_marker_pair(classes, 0, 1), r.p, r.p_tolerance);
        EXPECT_EQ(test_marker_pair(classes, 1, 0), test_marker_pair(classes, 0, 1));
    }
}

// Scores 0 0 1 at both markers: R = C = (2, 1), N = 3. In single precision 1/3 is
// 1/3 + d with d = 1/100663296, and every expected count is a power of two times it, so
// chi = (2-4e)^2/(4e) + 2(2e) + (1-e)^2/e with e = 1/3 + d, which is 3 - 9d to first order
// (3 exactly in double precision).
TEST(pair_test, expected_counts_are_single_precision) {
    marker_classes classes = classify_all(make_family({{1, 0, {0, 0, 1}}, {1, 0, {0, 0, 1}}}));
    double chi = 0.0;
    int df = 0;
    pair_chi_square(classes, 0, 1, chi, df);
    EXPECT_NEAR(chi, 3.0 - 9.0 / 100663296.0, 1e-13);
    EXPECT_LT(chi, 3.0 - 8e-8);
}

// Identical markers over 3 classes of 10 individuals: chi about 2N = 60 with df 4.
TEST(pair_test, strongly_associated_markers_have_a_probability_near_zero) {
    std::vector<int> scores;
    for (int k = 0; k < 30; ++k) scores.push_back(k % 3);
    marker_classes classes = classify_all(make_family({{1, 1, scores}, {1, 1, scores}}));
    double chi = 0.0;
    int df = 0;
    pair_chi_square(classes, 0, 1, chi, df);
    EXPECT_NEAR(chi, 60.0, 1e-4);
    EXPECT_EQ(df, 4);
    EXPECT_LT(test_marker_pair(classes, 0, 1), 1e-8);
}

// The probability of a pair is the upper tail of the distribution function exactly as that
// function gives it. For large statistics its series can overshoot 1 by about 1e-9, so the
// upper tail can come out a few 1e-9 below 0; it is kept as it is (no rounding up to 0), since
// the clustering's choice among near-zero distances and the printed distances depend on it.
TEST(pair_test, probability_is_the_upper_tail_as_computed_even_below_zero) {
    int below_zero = 0;
    for (int classes_used = 2; classes_used <= 5; ++classes_used)
        for (int n = 20; n <= 400; n += 3) {
            std::vector<int> scores;
            for (int k = 0; k < n; ++k) scores.push_back(k % classes_used);
            marker_classes classes = classify_all(make_family({{1, 0, scores}, {1, 0, scores}}));
            double chi = 0.0;
            int df = 0;
            pair_chi_square(classes, 0, 1, chi, df);
            const double upper = chi_square_upper(chi, df);
            EXPECT_EQ(test_marker_pair(classes, 0, 1), upper) << n << " individuals";
            EXPECT_LT(upper, 1e-3) << n << " individuals";
            if (upper < 0.0) ++below_zero;
        }
    // The table above reaches the overshoot, so the case is really tried.
    EXPECT_GT(below_zero, 0);
}

TEST(pair_test, every_pair_in_the_triangle) {
    // Markers 1 and 3 identical, 2 independent of both.
    marker_scores data = make_family({{1, 0, {0, 0, 1, 1}}, {1, 0, {0, 1, 0, 1}}, {1, 0, {0, 0, 1, 1}}});
    std::vector<double> p = test_marker_pairs(data);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[triangle_index(0, 1)], 1.0);
    EXPECT_NEAR(p[triangle_index(0, 2)], 0.0455002638963584, 1e-8);
    EXPECT_EQ(p[triangle_index(1, 2)], 1.0);
}

TEST(pair_distance, from_probability) {
    EXPECT_DOUBLE_EQ(marker_distance(1.0), 0.99);
    EXPECT_EQ(marker_distance(0.0), 0.0);
    EXPECT_DOUBLE_EQ(marker_distance(0.5), 0.9);
}

}  // namespace
