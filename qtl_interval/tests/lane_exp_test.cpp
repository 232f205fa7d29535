// The vector-lane exponentials against the library's (in double), over the ranges the block fit
// and its screen use and the whole range each promises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "lane_exp.h"

namespace {

// The largest relative error of f over 200000 points of [from, to].
template <typename real, typename function>
double worst_relative_error(function f, real from, real to, std::uint32_t seed) {
    double worst = 0.0;
    std::uint32_t state = seed;
    for (int n = 0; n < 200000; ++n) {
        state = state * 1664525u + 1013904223u;
        const real x = from + (to - from) * static_cast<real>((state >> 8) / 16777216.0);
        const double want = std::exp(static_cast<double>(x));
        worst = std::max(worst, std::fabs(static_cast<double>(f(x)) - want) / want);
    }
    return worst;
}

}  // namespace

TEST(LaneExp, WithinAFewUnitsInTheLastPlaceOfTheLibrary) {
    for (const auto& [from, to] : {std::pair{-8.0, 8.0}, {-700.0, 700.0}, {-1e-6, 1e-6}})
        EXPECT_LT(worst_relative_error(lane_exp, from, to, 99), 1e-15) << from << " .. " << to;
    EXPECT_EQ(lane_exp(0.0), 1.0);
    EXPECT_NEAR(lane_exp(1.0), 2.718281828459045, 4e-16 * 2.718281828459045);
}

TEST(LaneExp, SinglePrecisionWithinTwoTenMillionthsOverItsRange) {
    for (const auto& [from, to] : {std::pair{-30.0f, 30.0f}, {-87.0f, 87.0f}, {-1e-4f, 1e-4f}})
        EXPECT_LT(worst_relative_error(lane_expf, from, to, 7), 2e-7) << from << " .. " << to;
    EXPECT_EQ(lane_expf(0.0f), 1.0f);
}
