// Haldane's map function both ways, the clamp of unlinked fractions, and the half interval.
#include <gtest/gtest.h>

#include <cmath>

#include "map_function.h"

TEST(haldane, distances_and_fractions_agree_both_ways) {
    // r = 0.5 (1 - exp(-0.02 d)): 50 cM gives 0.5 (1 - 1/e)
    struct row {
        double cm, r;
    };
    const row rows[] = {{0.0, 0.0}, {50.0, 0.5 * (1.0 - std::exp(-1.0))}, {10.0, 0.5 * (1.0 - std::exp(-0.2))}};
    for (const row& x : rows) {
        EXPECT_NEAR(haldane_recombination(x.cm), x.r, 1e-15);
        EXPECT_NEAR(haldane_cm(x.r), x.cm, 1e-12);
    }
    // unlinked or negative fractions are clamped: -50 ln(1 - 0.998) at most, 0 at least
    EXPECT_NEAR(haldane_cm(0.5), -50.0 * std::log(0.002), 1e-9);
    EXPECT_EQ(haldane_cm(-0.1), 0.0);
}

TEST(haldane, half_an_interval_is_half_its_distance) {
    for (double cm : {0.0, 1.0, 17.0, 80.0}) {
        const double whole = haldane_recombination(cm), half = haldane_recombination(cm / 2.0);
        EXPECT_NEAR(haldane_half_interval(whole), half, 1e-14) << cm;
    }
}
