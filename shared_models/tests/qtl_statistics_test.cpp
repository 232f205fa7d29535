// The QTL statistics both qtl_genome and suite_report use: permutation thresholds, the verdict at
// a threshold and the 1.5-LOD support interval, on hand-made maxima and profiles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "permutation_threshold.h"
#include "qtl_significance.h"
#include "support_interval.h"

namespace {

// The k-th smallest of n maxima, k = ceil(percent n / 100), worked out by hand on the values 1..n
// in a mixed order (so the threshold is k itself).
TEST(permutation_threshold, kth_smallest_of_the_maxima) {
    struct threshold_case {
        int n;
        int percent;
        double want;
    };
    const threshold_case cases[] = {
        {1, 95, 1},     {2, 95, 2},     {19, 95, 19},   {20, 95, 19},    {20, 90, 18},   {20, 99, 20},  // 19.8 up to 20
        {21, 95, 20},   {100, 95, 95},  {100, 90, 90},  {100, 99, 99},   {101, 99, 100}, {500, 95, 475},
        {500, 99, 495}, {1000, 95, 950},  // exactly 950, although 0.95 * 1000 in floating point is not
        {1000, 90, 900}, {1000, 99, 990}};
    for (const threshold_case& c : cases) {
        std::vector<double> maxima;
        for (int v = c.n; v >= 1; v -= 2) maxima.push_back(v);          // n, n-2, ... then the rest
        for (int v = (c.n % 2 == 0) ? 1 : 2; v <= c.n; v += 2) maxima.push_back(v);
        EXPECT_EQ(permutation_threshold(maxima, c.percent), c.want) << c.n << " maxima at " << c.percent << "%";
    }
    const std::vector<double> ties = {1.0, 5.0, 1.0, 1.0};
    EXPECT_EQ(permutation_threshold(ties, 95), 5.0);
    EXPECT_EQ(permutation_threshold(ties, 50), 1.0);
    EXPECT_TRUE(std::isnan(permutation_threshold({}, 95)));
}

// Strictly above the threshold: a LOD equal to it is not significant.
TEST(significance, strictly_above_the_threshold) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct verdict_case {
        double lod, threshold;
        qtl_verdict want;
    };
    const verdict_case cases[] = {
        {4.05, 4.05, qtl_verdict::not_significant},
        {std::nextafter(4.05, 5.0), 4.05, qtl_verdict::significant},
        {12.56, 4.05, qtl_verdict::significant},
        {1.41, 3.94, qtl_verdict::not_significant},
        {12.56, nan, qtl_verdict::none},
        {nan, 4.05, qtl_verdict::not_significant},
    };
    for (const verdict_case& c : cases) EXPECT_EQ(significance(c.lod, c.threshold), c.want) << c.lod << " at " << c.threshold;
}

// Profiles on a 1 cM grid, the intervals worked out by hand: with the peak LOD h the level is
// h - 1.5, and an end between a (inside) and b (outside) lies at a + (L_a - level) / (L_a - L_b) (b - a).
TEST(support_interval, ends_where_the_lod_drops_by_one_and_a_half) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> positions = {0, 1, 2, 3, 4, 5};
    struct interval_case {
        const char* name;
        std::vector<double> lods;
        double peak_position, from, to;
        bool open_left, open_right;
    };
    const interval_case cases[] = {
        // level 2.5: 2 - (4 - 2.5) / (4 - 1) = 1.5 and 3 + (3 - 2.5) / (3 - 1) = 3.25
        {"peak in the middle", {0, 1, 4, 3, 1, 0}, 2, 1.5, 3.25, false, false},
        // level 3.5: position 4 sits on it and stays inside, crossing at 4 + 0 / 1.5; open at the group end
        {"peak at the group end", {0, 0.5, 1, 2, 3.5, 5}, 5, 4, 5, false, true},
        // the first of equal highest is the peak; level 3.5: open at 0, 2 + (4 - 3.5) / (4 - 3) = 2.5
        {"equal highest, side by side", {5, 5, 4, 3, 2, 0}, 0, 0, 2.5, true, false},
        // the second 5 lies beyond a gap: 1 -/+ (5 - 3.5) / (5 - 1) = 0.625 and 1.375
        {"equal highest, apart", {1, 5, 1, 1, 5, 1}, 1, 0.625, 1.375, false, false},
        // never 1.5 below the peak: open at both ends
        {"no drop", {1, 1.2, 1.5, 1.1, 1, 0.5}, 2, 0, 5, true, true},
        // non-finite LODs are no peak; level 2.5: 2 - 1.5 / 3 = 1.5; no LOD at 4 ends it at 3, open
        {"non-finite values", {nan, 1, 4, 3.5, nan, inf}, 2, 1.5, 3, false, true},
    };
    for (const interval_case& c : cases) {
        const support_interval s = lod_support_interval(positions, c.lods, support_lod_drop);
        ASSERT_TRUE(s.found) << c.name;
        EXPECT_EQ(s.peak_position, c.peak_position) << c.name;
        EXPECT_EQ(s.peak_lod, c.lods[static_cast<std::size_t>(c.peak_position)]) << c.name;
        EXPECT_NEAR(s.from, c.from, 1e-12) << c.name;
        EXPECT_NEAR(s.to, c.to, 1e-12) << c.name;
        EXPECT_EQ(s.open_left, c.open_left) << c.name;
        EXPECT_EQ(s.open_right, c.open_right) << c.name;
    }
    EXPECT_FALSE(lod_support_interval(positions, std::vector<double>(6, nan), support_lod_drop).found);
}

}  // namespace
