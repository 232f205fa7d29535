// Linkage tests of simplex markers: the 2 x 3 test with phase and the r x c contingency test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linkage_tests.h"

namespace {

TEST(expected_cell_count, single_precision_reciprocal_of_the_total) {
    EXPECT_EQ(expected_cell_count(1, 1, 3), static_cast<double>(1.0f / 3.0f));
    EXPECT_NE(expected_cell_count(1, 1, 3), 1.0 / 3.0);
    EXPECT_EQ(expected_cell_count(4, 2, 8), 1.0);
}

TEST(two_by_three_pair, coupling_repulsion_and_uncounted_scores) {
    // Rows [2 2 0] and [0 2 2]: totals 4, 4 and 2, 4, 2 of 8, expected 1 2 1 in both rows,
    // chi-square 1 + 0 + 1 + 1 + 0 + 1 = 4 on 2 degrees of freedom, p = exp(-2).
    std::vector<int> simplex = {0, 0, 0, 0, 1, 1, 1, 1, 9, 1, 2};
    std::vector<int> duplex = {0, 0, 1, 1, 1, 1, 2, 2, 0, 9, 1};   // the last three are not counted
    two_by_three_result r = two_by_three_pair(simplex.data(), duplex.data(), 11);
    EXPECT_EQ(r.count[0][0], 2);
    EXPECT_EQ(r.count[1][2], 2);
    EXPECT_NEAR(r.chi_square, 4.0, 1e-12);
    EXPECT_NEAR(r.p, std::exp(-2.0), 1e-9);
    EXPECT_EQ(r.phase, 'C');   // n(1, 0) = 0 < n(0, 0) = 2

    // The other allele of the simplex marker: the same statistic in repulsion.
    for (int& s : simplex)
        if (s == 0 || s == 1) s = 1 - s;
    r = two_by_three_pair(simplex.data(), duplex.data(), 11);
    EXPECT_NEAR(r.chi_square, 4.0, 1e-12);
    EXPECT_EQ(r.phase, 'R');

    // Nothing scored in both: p = 1.
    std::vector<int> none = {9, 9};
    std::vector<int> some = {1, 0};
    r = two_by_three_pair(none.data(), some.data(), 2);
    EXPECT_EQ(r.chi_square, 0.0);
    EXPECT_EQ(r.p, 1.0);
}

TEST(dosage_classes_of, first_appearance_order_and_overflow) {
    std::vector<int> a = {2, 9, 0, 2, 1};
    dosage_class_set s = dosage_classes_of(a.data(), 5);
    ASSERT_EQ(s.count, 3);
    EXPECT_EQ(s.dosage[0], 2);
    EXPECT_EQ(s.dosage[1], 0);
    EXPECT_EQ(s.dosage[2], 1);
    EXPECT_FALSE(s.too_many);

    std::vector<int> wide = {0, 1, 2, 3, 4, 5, 9};
    EXPECT_TRUE(dosage_classes_of(wide.data(), 7).too_many);
}

// The r x c test of two dosage columns.
contingency_result contingency_of(const std::vector<int>& a, const std::vector<int>& b) {
    const int n = static_cast<int>(a.size());
    dosage_class_set ca = dosage_classes_of(a.data(), n), cb = dosage_classes_of(b.data(), n);
    std::vector<signed char> ia(n), ib(n);
    class_index_column(a.data(), ca, n, ia.data());
    class_index_column(b.data(), cb, n, ib.data());
    return contingency_pair(ia.data(), ca.count, ib.data(), cb.count, n);
}

TEST(contingency_pair, empty_row_counts_in_the_degrees_of_freedom) {
    // Classes of a: 0 1 2 (dosage 2 only where b is missing), of b: 0 1.
    // Table [2 0; 0 2; 0 0], expected 1 in the four filled cells, chi-square 4,
    // degrees of freedom (3 - 1)(2 - 1) = 2, p = exp(-2).
    std::vector<int> a = {0, 1, 0, 1, 2};
    std::vector<int> b = {0, 1, 0, 1, 9};
    contingency_result r = contingency_of(a, b);
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.columns, 2);
    EXPECT_EQ(r.total, 4);
    EXPECT_EQ(r.row_total[2], 0);
    EXPECT_NEAR(r.chi_square, 4.0, 1e-12);
    EXPECT_NEAR(r.p, std::exp(-2.0), 1e-9);
}

TEST(contingency_pair, one_class_or_nothing_in_common_gives_p_one) {
    std::vector<int> ones = {1, 1, 1, 1};
    std::vector<int> other = {0, 1, 2, 1};
    contingency_result r = contingency_of(ones, other);
    EXPECT_EQ(r.rows, 1);
    EXPECT_EQ(r.p, 1.0);

    std::vector<int> left = {0, 1, 9, 9};
    std::vector<int> right = {9, 9, 0, 2};
    r = contingency_of(left, right);
    EXPECT_EQ(r.total, 0);
    EXPECT_EQ(r.p, 1.0);
}

}  // namespace
