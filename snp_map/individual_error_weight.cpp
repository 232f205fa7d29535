// The weight of the family's mean in each individual's error rate, from the rates' spread beyond
// chance (a beta prior fitted by moments).
#include "individual_error_weight.h"

#include <algorithm>
#include <cstddef>

double individual_error_weight(const std::vector<double>& errors, const std::vector<double>& scored, double least,
                               double most) {
    double all_errors = 0.0, all_scored = 0.0;
    for (std::size_t i = 0; i < errors.size(); ++i)
        if (scored[i] > 0.0) {
            all_errors += errors[i];
            all_scored += scored[i];
        }
    if (!(all_errors > 0.0)) return most;
    const double m = all_errors / all_scored;
    double deviation = 0.0, chance = 0.0;
    int n = 0;
    for (std::size_t i = 0; i < errors.size(); ++i) {
        if (!(scored[i] > 0.0)) continue;
        const double d = errors[i] / scored[i] - m;
        deviation += d * d;
        chance += m * (1.0 - m) / scored[i];
        ++n;
    }
    const double spread = (deviation - chance) / n;
    if (!(spread > 0.0)) return most;
    return std::clamp(m * (1.0 - m) / spread - 1.0, least, most);
}
