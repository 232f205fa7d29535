// The model tests' own statement of where a wrong call lands, for sums over every path.
#pragma once
#include <array>
#include <cstdlib>

#include "wrong_scores.h"

// can[s]: the parents can give score s. The chance of seeing `seen` when an individual carrying
// dosage d is called wrong (error e): the scores the parents can give one dosage off from d share
// adjacent_error_share of e evenly, those further off the rest; when one kind is missing the other
// takes all of e. A right call has 1 - e.
inline double call_chance(const std::array<bool, 5>& can, int seen, int d, double e) {
    if (seen == d) return 1.0 - e;
    int near = 0, far = 0;
    for (int s = 0; s <= 4; ++s)
        if (can[s] && s != d) (std::abs(s - d) == 1 ? near : far) += 1;
    if (near == 0 || far == 0) return e / (near + far);
    return std::abs(seen - d) == 1 ? e * adjacent_error_share / near : e * (1.0 - adjacent_error_share) / far;
}
