// Where a wrong dosage call lands, given the dosage carried and the scores the parents can give.
#include "wrong_scores.h"

#include <cstdlib>

double wrong_score_share(int mask, int seen, int dosage) {
    if (seen == dosage || seen < 0 || seen > 4 || !((mask >> seen) & 1)) return 0.0;
    int near = 0, far = 0;
    for (int s = 0; s <= 4; ++s) {
        if (s == dosage || !((mask >> s) & 1)) continue;
        if (std::abs(s - dosage) == 1) ++near;
        else ++far;
    }
    if (near == 0 || far == 0) return 1.0 / (near + far);
    return std::abs(seen - dosage) == 1 ? adjacent_error_share / near : (1.0 - adjacent_error_share) / far;
}
