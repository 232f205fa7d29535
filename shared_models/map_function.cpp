// Haldane's map function, both ways.
#include "map_function.h"

#include <algorithm>
#include <cmath>

double haldane_recombination(double distance_cm) { return 0.5 * (1.0 - std::exp(-0.02 * distance_cm)); }

double haldane_cm(double r) {
    // Fractions above 0.499 are clamped so the logarithm stays finite; for example, r = 0.5 gives
    // -50 ln(0.002), which is about 310.7 cM.
    r = std::min(r, 0.499);
    r = std::max(r, 0.0);
    return -50.0 * std::log(1.0 - 2.0 * r);
}

double haldane_half_interval(double r) { return 0.5 * (1.0 - std::sqrt(1.0 - 2.0 * r)); }
