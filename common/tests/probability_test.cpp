// ln Gamma and the chi-square distribution function against exact values and the edge rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "probability.h"

TEST(LogGamma, AgreesWithExactLogGammaOnEveryBranch) {
    // 0.5 and 0.3 exercise the first function (two ways in), 2.5 and 3.7 the second,
    // 5 and 11.2 the third, 20 and 150 the asymptotic series with its correction,
    // 6e6 the series without it.
    for (double x : {0.3, 0.5, 1.2, 2.5, 3.7, 5.0, 11.2, 20.0, 150.0, 6e6}) {
        int fault = -1;
        const double got = log_gamma(x, fault);
        EXPECT_EQ(fault, 0) << x;
        // The approximation is good to about 1e-9 relative to the value (or absolute below 1).
        EXPECT_NEAR(got, std::lgamma(x), 1e-9 * std::max(1.0, std::fabs(std::lgamma(x)))) << x;
    }
}

TEST(LogGamma, ValuesAndFaults) {
    int fault = -1;
    EXPECT_NEAR(log_gamma(1.0, fault), 0.0, 1e-12);
    EXPECT_NEAR(log_gamma(2.0, fault), 0.0, 1e-12);
    EXPECT_NEAR(log_gamma(0.5, fault), 0.57236494, 5e-9);  // ln sqrt(pi)
    EXPECT_EQ(fault, 0);

    struct bad {
        double x;
        int fault;
    };
    for (bad b : {bad{0.0, 1}, bad{-1.0, 1}, bad{1e305, 2}, bad{2e305, 2}}) {
        EXPECT_EQ(log_gamma(b.x, fault), 0.0) << b.x;
        EXPECT_EQ(fault, b.fault) << b.x;
    }

    // Below the machine epsilon x + 1 == 1 and the result is -ln x exactly.
    const double tiny = DBL_EPSILON / 4;
    EXPECT_EQ(log_gamma(tiny, fault), -std::log(tiny));
    EXPECT_EQ(fault, 0);
}

TEST(ChiSquare, UpperTailValues) {
    struct row {
        double chi, df, upper, tolerance;
    };
    const row rows[] = {
        {0.0, 3.0, 1.0, 0.0},                  // zero statistic
        {-99.0, 2.0, 1.0, 0.0},                // negative statistic
        {5.0, 0.0, 1.0, 0.0},                  // no degrees of freedom
        {3.841458820694124, 1.0, 0.05, 1e-8},  // 5% point, 1 df
        {5.991464547107979, 2.0, 0.05, 1e-8},  // 5% point, 2 df
        {7.814727903251178, 3.0, 0.05, 1e-8},  // 5% point, 3 df
        {2.0, 2.0, std::exp(-1.0), 1e-8},      // 2 df: exp(-chi/2)
        {200.0, 1.0, 0.0, 0.0},                // density factor underflows, far above the mean
        {1000.0, 1.0, 0.0, 0.0},
        {100.0, 1.0, 8.9e-10, 0.5e-10},        // the series stops at a relative step of 1e-9
        {1e-4, 16.0, 1.0, 1e-12},              // underflow far below the mean: nothing below
        {1e-30, 3.0, 1.0, 1e-12},              // a perfect fit blurred by rounding
    };
    for (const row& r : rows) {
        const double got = chi_square_upper(r.chi, r.df);
        if (r.tolerance == 0.0)
            EXPECT_EQ(got, r.upper) << r.chi << " " << r.df;
        else
            EXPECT_NEAR(got, r.upper, r.tolerance) << r.chi << " " << r.df;
    }
}

TEST(ChiSquare, FaultsOfTheLowerTail) {
    struct row {
        double chi, df;
        int fault;
    };
    for (row r : {row{-1.0, 2.0, 2}, row{1.0, 0.0, 1}, row{1.0, -3.0, 1}, row{0.0, 2.0, 0}, row{3.0, 2.0, 0}}) {
        int fault = -1;
        const double p = chi_square_cdf(r.chi, r.df, fault);
        EXPECT_EQ(fault, r.fault) << r.chi << " " << r.df;
        if (r.fault != 0 || r.chi == 0.0) {
            EXPECT_EQ(p, 0.0);
        } else {
            EXPECT_GT(p, 0.0);
        }
    }
}
