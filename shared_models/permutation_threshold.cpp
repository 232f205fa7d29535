// Permutation thresholds: the k-th smallest of the permutation maxima.
#include "permutation_threshold.h"

#include <algorithm>
#include <limits>
#include <vector>

double permutation_threshold(std::span<const double> maxima, int percent) {
    const long long n = static_cast<long long>(maxima.size());
    if (n == 0) return std::numeric_limits<double>::quiet_NaN();
    // ceil(percent n / 100) in whole numbers: 0.95 * n in floating point can land just above an
    // integer, and 95 % of 1000 must be exactly the 950th
    const long long k = std::clamp((static_cast<long long>(percent) * n + 99) / 100, 1LL, n);
    std::vector<double> sorted(maxima.begin(), maxima.end());
    std::nth_element(sorted.begin(), sorted.begin() + (k - 1), sorted.end());
    return sorted[static_cast<std::size_t>(k - 1)];
}
