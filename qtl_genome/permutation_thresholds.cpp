// Thresholds as order statistics of the permutation maxima.
#include "permutation_thresholds.h"

#include <algorithm>
#include <cmath>

double permutation_threshold(std::vector<double> maxima, int percent) {
    const long long n = static_cast<long long>(maxima.size());
    if (n == 0) return std::nan("");
    // Whole numbers, so that 95 % of 1000 is exactly the 950th.
    const long long k = std::max(1LL, (n * percent + 99) / 100);
    std::nth_element(maxima.begin(), maxima.begin() + (k - 1), maxima.end());
    return maxima[k - 1];
}
