// The figures' building blocks: round ticks, labels set apart, colours. (The support interval is
// tested in shared_models.)
#include <gtest/gtest.h>

#include <cmath>

#include "colour_scales.h"
#include "label_placement.h"
#include "plot_scales.h"
#include "report_figures.h"

namespace {

TEST(round_ticks, steps_of_one_two_or_five_covering_the_data) {
    struct tick_case {
        double lo, hi;
        int wanted;
        double step;
        double first, last;
    };
    const tick_case cases[] = {
        {0, 13.5, 5, 5, 0, 15},     {0, 100, 4, 50, 0, 100},   {0, 1, 5, 0.2, 0, 1},    {0.3, 0.97, 5, 0.2, 0.2, 1.0},
        {0, 106.2, 5, 50, 0, 150},  {1, 311, 6, 100, 0, 400},  {-2, 7, 4, 5, -5, 10},   {0, 0.35, 5, 0.1, 0, 0.4},
        {4, 4, 5, 0.5, 3, 5},       {0, 0, 5, 0.2, 0, 1}};
    for (const tick_case& c : cases) {
        const tick_scale s = round_ticks(c.lo, c.hi, c.wanted);
        EXPECT_DOUBLE_EQ(s.step, c.step) << c.lo << ".." << c.hi;
        ASSERT_FALSE(s.ticks.empty());
        EXPECT_NEAR(s.ticks.front(), c.first, 1e-9) << c.lo << ".." << c.hi;
        EXPECT_NEAR(s.ticks.back(), c.last, 1e-9) << c.lo << ".." << c.hi;
    }
    EXPECT_EQ(tick_label(0.6000000000000001, 0.2), "0.6");
    EXPECT_EQ(tick_label(40, 20), "40");
    EXPECT_EQ(tick_label(0.25, 0.05), "0.25");
    EXPECT_EQ(tick_label(-1e-17, 0.1), "0.0");
}

TEST(spread_labels, overlapping_labels_move_apart_as_little_as_needed) {
    struct spread_case {
        std::vector<double> wanted;
        double lo, hi;
        std::vector<double> placed;
    };
    const spread_case cases[] = {
        {{0, 20, 40}, 0, 100, {0, 20, 40}},            // room enough: unchanged
        {{50, 50}, 0, 100, {45, 55}},                  // two on one place: centred on it
        {{50, 50, 50}, 0, 100, {40, 50, 60}},
        {{30, 10, 12}, 0, 100, {30, 6, 16}},           // any order in, the same order out
        {{2, 2, 2}, 0, 100, {0, 10, 20}},              // pushed off the lower end
        {{98, 99}, 0, 100, {90, 100}},                 // and off the upper end
        {{50, 50, 50, 50}, 0, 20, {0, 10, 20, 30}},    // too little room: from lo on, gap apart
        {{}, 0, 10, {}}};
    for (const spread_case& c : cases) {
        const std::vector<double> placed = spread_labels(c.wanted, 10.0, c.lo, c.hi);
        ASSERT_EQ(placed.size(), c.placed.size());
        for (std::size_t k = 0; k < placed.size(); ++k) EXPECT_NEAR(placed[k], c.placed[k], 1e-9) << "label " << k;
    }
}

TEST(colours, sequential_scale_ends) {
    EXPECT_EQ(sequential_colour(0.0), "#440154");
    EXPECT_EQ(sequential_colour(1.0), "#FDE725");
    EXPECT_EQ(sequential_colour(-3.0), "#440154");
    EXPECT_EQ(sequential_colour(std::nan("")), "#440154");
    // halfway between the 5th and 6th stops (4/9 and 5/9)
    EXPECT_EQ(sequential_colour(0.5), "#23908C");  // (38,130,142) and (31,158,137) averaged, halves up
}

}  // namespace
