// Which individuals a map leaves out: those it reads as wrong or as recombined far more often
// than the family.
#include <gtest/gtest.h>

#include <vector>

#include "map_group.h"

TEST(MapGroup, IndividualsWrongOrRecombinedFarMoreThanTheFamily) {
    // ten individuals, error rates 0.01 and 2.5 crossovers each (the medians), except:
    // 1: rate 0.06 (> 0.04 and > 5 x 0.01): wrong;  2: rate 0.045 (< 5 x 0.01 = 0.05): kept;
    // 3: 11 crossovers (> 3 x 2.5 = 7.5 and > 2.5 + 8 = 10.5): recombined;
    // 4: 10 crossovers (> 7.5 but < 10.5): kept;  5: 0.03 and 9 crossovers: kept
    multipoint_fit fit;
    fit.individual_error.assign(10, 0.01);
    fit.individual_switches.assign(10, 2.5);
    fit.individual_error[1] = 0.06;
    fit.individual_error[2] = 0.045;
    fit.individual_switches[3] = 11.0;
    fit.individual_switches[4] = 10.0;
    fit.individual_error[5] = 0.03;
    fit.individual_switches[5] = 9.0;
        map_settings settings;
    settings.max_individual_error = 0.04;
    EXPECT_EQ(badly_scored_individuals(fit, settings), (std::vector<int>{1, 3}));
    // a fit without crossover counts judges by the error rates alone
    fit.individual_switches.clear();
    EXPECT_EQ(badly_scored_individuals(fit, settings), (std::vector<int>{1}));
}
