// The vector-lane exponential against the library's, over the range the block fit uses and the
// whole range it promises.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "lane_exp.h"

TEST(LaneExp, WithinAFewUnitsInTheLastPlaceOfTheLibrary) {
    const struct {
        double from, to;
    } ranges[] = {{-8.0, 8.0}, {-700.0, 700.0}, {-1e-6, 1e-6}};
    std::uint32_t state = 99;
    for (const auto& range : ranges) {
        double worst = 0.0;
        for (int n = 0; n < 200000; ++n) {
            state = state * 1664525u + 1013904223u;
            const double x = range.from + (range.to - range.from) * ((state >> 8) / 16777216.0);
            const double want = std::exp(x);
            worst = std::max(worst, std::fabs(lane_exp(x) - want) / want);
        }
        EXPECT_LT(worst, 1e-15) << range.from << " .. " << range.to;
    }
    EXPECT_EQ(lane_exp(0.0), 1.0);
    EXPECT_NEAR(lane_exp(1.0), 2.718281828459045, 4e-16 * 2.718281828459045);
}

// The single-precision one, against the double library exponential of the same float argument.
TEST(LaneExp, SinglePrecisionWithinTwoTenMillionthsOverItsRange) {
    const struct {
        float from, to;
    } ranges[] = {{-30.0f, 30.0f}, {-87.0f, 87.0f}, {-1e-4f, 1e-4f}};
    std::uint32_t state = 7;
    for (const auto& range : ranges) {
        double worst = 0.0;
        for (int n = 0; n < 200000; ++n) {
            state = state * 1664525u + 1013904223u;
            const float x = range.from + (range.to - range.from) * static_cast<float>((state >> 8) / 16777216.0);
            const double want = std::exp(static_cast<double>(x));
            worst = std::max(worst, std::fabs(lane_expf(x) - want) / want);
        }
        EXPECT_LT(worst, 2e-7) << range.from << " .. " << range.to;
    }
    EXPECT_EQ(lane_expf(0.0f), 1.0f);
}
