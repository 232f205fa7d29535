// ln Gamma by the rational approximations of AS 245, and the chi-square distribution
// function by the incomplete-gamma series of AS 147.
#include "probability.h"

#include <cmath>

namespace {

// Coefficients r1..r9 of the three rational functions and r1..r5 of the large-x correction.
constexpr double r1[9] = {-2.66685511495, -24.4387534237, -21.9698958928, 11.1667541262, 3.13060547623,
                          0.607771387771, 11.9400905721, 31.4690115749, 15.2346874070};
constexpr double r2[9] = {-78.3359299449, -142.046296688, 137.519416416, 78.6994924154, 4.16438922228,
                          47.0668766060, 313.399215894, 263.505074721, 43.3400022514};
constexpr double r3[9] = {-2.12159572323e5, 2.30661510616e5, 2.74647644705e4, -4.02621119975e4,
                          -2.29660729780e3, -1.16328495004e5, -1.46025937511e5, -2.42357409629e4,
                          -5.70691009324e2};
constexpr double r4[5] = {0.279195317918525, 0.4917317610505968, 0.0692910599291889, 3.350343815022304,
                          6.012459259764103};

constexpr double half_log_two_pi = 0.918938533204673;
constexpr double log_gamma_limit = 1e305;
constexpr double large_x_correction_limit = 5100000.0;
// ln(1e-37): below it the density factor of the series is treated as underflowed.
constexpr double log_underflow = -85.19564844077969;

// num/den = (((r5 y + r4) y + r3) y + r2) y + r1  /  (((y + r9) y + r8) y + r7) y + r6
double rational(const double (&r)[9], double y) {
    const double num = (((r[4] * y + r[3]) * y + r[2]) * y + r[1]) * y + r[0];
    const double den = (((y + r[8]) * y + r[7]) * y + r[6]) * y + r[5];
    return num / den;
}

}  // namespace

double log_gamma(double x, int& fault) {
    if (!(x > 0.0)) {  // also catches NaN
        fault = 1;
        return 0.0;
    }
    if (x >= log_gamma_limit) {
        fault = 2;
        return 0.0;
    }
    fault = 0;
    if (x < 1.5) {
        double result, multiplier, y;
        if (x < 0.5) {
            // ln Gamma(x) = -ln x + ln Gamma(x + 1)
            result = -std::log(x);
            y = x + 1.0;
            if (y == 1.0) return result;
            multiplier = x;
        } else {
            result = 0.0;
            y = x;
            multiplier = (x - 0.5) - 0.5;
        }
        return result + multiplier * rational(r1, y);
    }
    if (x < 4.0) return ((x - 1.0) - 1.0) * rational(r2, x);
    if (x < 12.0) return rational(r3, x);

    const double ln_x = std::log(x);
    double result = x * (ln_x - 1.0) - 0.5 * ln_x + half_log_two_pi;
    if (x > large_x_correction_limit) return result;
    const double x1 = 1.0 / x;
    const double x2 = x1 * x1;
    return result + x1 * ((r4[2] * x2 + r4[1]) * x2 + r4[0]) / ((x2 + r4[4]) * x2 + r4[3]);
}

double chi_square_cdf(double chi, double df, int& fault) {
    if (chi < 0.0) {
        fault = 2;
        return 0.0;
    }
    if (df <= 0.0) {
        fault = 1;
        return 0.0;
    }
    fault = 0;
    if (chi == 0.0) return 0.0;

    const double x = chi / 2.0;
    const double p = df / 2.0;
    if (x <= 0.0 || p <= 0.0) {
        fault = 1;
        return 0.0;
    }
    fault = 2;
    const double a = p * std::log(x) - x - log_gamma(p + 1.0, fault);
    if (a < log_underflow) {
        // The density factor underflows at both ends of the range: far above the mean the
        // whole mass lies below the statistic, far below it (a tiny statistic with several
        // degrees of freedom) almost none does.
        return x > p ? 1.0 : 0.0;
    }
    const double f = std::exp(a);
    if (f == 0.0) return 0.0;

    fault = 0;
    double c = 1.0, s = 1.0, q = p;
    do {
        q += 1.0;
        c = c * x / q;
        s += c;
    } while (c / s > 1e-9);
    return s * f;
}

double chi_square_upper(double chi, double df) {
    int fault = 0;
    return 1.0 - chi_square_cdf(chi, df, fault);
}
