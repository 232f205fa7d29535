// Selection ranking by l1 with a relative tolerance, and the phase choice over it.
#include "phase_choice.h"

#include <algorithm>
#include <cmath>

// Non-finite values fall back to plain >, so NaN is never greater. Example: a = -999.9999995 and b
// = -1000 give scale 1000 and margin 1e-6; the difference of 5e-7 is within it, so they count as
// tied.
bool likelihood_greater(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return a > b;
    const double scale = std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
    return a > b + 1e-9 * scale;
}

void rank_configurations(const double* l1, int count, int* order) {
    for (int p = 0; p < count; ++p) order[p] = p;
    for (int p = 0; p + 1 < count; ++p) {
        int best = p;
        for (int q = p + 1; q < count; ++q)
            if (likelihood_greater(l1[order[q]], l1[order[best]])) best = q;
        std::swap(order[p], order[best]);
    }
}

phase_choice choose_phase(const int* order, const double* mle, int count) {
    phase_choice c;
    for (int p = 0; p < count; ++p) {
        // Written as !(mle <= 0.5) so that a NaN mle is skipped too.
        if (!(mle[order[p]] <= 0.5)) continue;
        if (c.chosen < 0) {
            c.chosen = p;
        } else {
            c.runner_up = p;
            break;
        }
    }
    return c;
}
