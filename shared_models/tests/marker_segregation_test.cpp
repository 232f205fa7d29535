// The segregation test of single markers.
#include <gtest/gtest.h>

#include <vector>

#include "marker_segregation.h"
#include "probability.h"

TEST(MarkerSegregation, StatisticClassesAndProbability) {
    struct row {
        int p1, p2;
        std::vector<int> scores;
        double chi;
        int classes;
        double probability;
    };
    const row rows[] = {
        {1, 0, {0, 1, 0, 1}, 0.0, 2, 1.0},
        // expected 1/6, 4/6, 1/6
        {2, 0, {0, 1, 1, 1, 1, 2}, 0.0, 3, 1.0},
        {2, 0, {1, 1, 1, 1, 1, 1}, 1.0 + 1.0 + 1.0, 3, chi_square_upper(3.0, 2)},
        {0, 0, {0, 0, 0}, 0.0, 1, 1.0},
        // an expected class nobody shows still adds its whole E
        {1, 0, {0, 0, 0, 0}, 4.0, 2, chi_square_upper(4.0, 1)},
        // parents 1 and 1: 1/4, 1/2, 1/4
        {1, 1, {0, 1, 1, 2, 2, 2, 2, 2}, 1.0 / 2 + 4.0 / 4 + 9.0 / 2, 3, chi_square_upper(6.0, 2)},
        // scores the parents cannot give, or none at all: void
        {0, 0, {0, 1, 0}, -99.0, 1, -99.0},
        {1, 0, {0, 3}, -99.0, 2, -99.0},
        {1, 0, {}, -99.0, 2, -99.0},
    };
    for (const row& r : rows) {
        const segregation_result s =
            test_marker_segregation(static_cast<int>(r.scores.size()), r.scores.data(), r.p1, r.p2);
        EXPECT_NEAR(s.chi, r.chi, 1e-12) << r.p1 << r.p2 << " n=" << r.scores.size();
        EXPECT_EQ(s.classes, r.classes);
        EXPECT_NEAR(s.probability, r.probability, 1e-12);
        EXPECT_EQ(s.genotype, make_parental_genotype(r.p1, r.p2));
    }
}
