// The uniform generator, its restart rules, the shuffle and the series of permutations.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "trait_permutations.h"
#include "uniform_generator.h"

namespace {

TEST(uniform_generator, restart_rules) {
    struct restart_case {
        std::int32_t a, b, s1, s2;
    };
    const restart_case cases[] = {
        {0, 0, 2147483562, 2147483398},                  // zero seeds take the largest values
        {5, 7, 5, 7},
        {2147483562, 2147483398, 2147483562, 2147483398},
        {2147483563, 2147483399, 1, 1},                  // just above: brought back to 1
        {2147483646, 2147483646, 84, 248},
    };
    for (const restart_case& c : cases) {
        uniform_generator g;
        restart_generator(g, c.a, c.b);
        EXPECT_EQ(g.s1, c.s1) << c.a;
        EXPECT_EQ(g.s2, c.s2) << c.b;
    }
}

// From seeds 1 and 1: s1 = 40014, s2 = 40692, z = -678 + 2147483562; then 40014^2 and 40692^2
// (no reduction yet), z = 1601120196 - 1655838864 + 2147483562; then the first reductions.
TEST(uniform_generator, first_numbers_from_seeds_one) {
    uniform_generator g;
    restart_generator(g, 1, 1);
    EXPECT_EQ(next_uniform(g), 2147482884 * 4.65661305739176e-10);
    EXPECT_EQ(next_uniform(g), 2092764894 * 4.65661305739176e-10);
    EXPECT_EQ(next_uniform(g), 1390461064 * 4.65661305739176e-10);
}

// Five values, seed 17: the generator starts once and every permutation shuffles further the
// order left by the one before (orders 2 3 1 0 4, then 4 2 0 3 1, then 2 0 3 1 4, worked out by
// hand from the generator's numbers). Restarting before each would have repeated the first
// shuffle's exchanges instead.
TEST(trait_permutations, one_stream_for_the_whole_series) {
    const std::vector<double> values{10, 20, 30, 40, 50};
    const std::vector<double> expected{30, 40, 20, 10, 50,   //
                                       50, 30, 10, 40, 20,   //
                                       30, 10, 40, 20, 50};
    EXPECT_EQ(make_trait_permutations(values, 3, 17), expected);
    EXPECT_TRUE(make_trait_permutations(values, 0, 17).empty());
    EXPECT_EQ(make_trait_permutations({-99.0}, 4, 17), std::vector<double>(4, -99.0));
}

}  // namespace
