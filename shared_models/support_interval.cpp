// LOD support interval: the stretch around the highest LOD within `drop` of it, ends interpolated.
#include "support_interval.h"

#include <algorithm>
#include <cmath>

support_interval lod_support_interval(std::span<const double> positions, std::span<const double> lods, double drop) {
    support_interval s;
    const std::size_t n = std::min(positions.size(), lods.size());
    std::size_t peak = n;
    for (std::size_t p = 0; p < n; ++p)
        if (std::isfinite(lods[p]) && (peak == n || lods[p] > lods[peak])) peak = p;
    if (peak == n) return s;
    s.found = true;
    s.peak_position = positions[peak];
    s.peak_lod = lods[peak];
    const double level = s.peak_lod - drop;
    // the crossing of `level` between grid positions a (inside) and b (outside)
    auto crossing = [&](std::size_t a, std::size_t b) {
        const double t = (lods[a] - level) / (lods[a] - lods[b]);
        return positions[a] + t * (positions[b] - positions[a]);
    };
    std::size_t a = peak;
    while (a > 0 && std::isfinite(lods[a - 1]) && lods[a - 1] >= level) --a;
    if (a > 0 && std::isfinite(lods[a - 1])) s.from = crossing(a, a - 1);
    else s.from = positions[a], s.open_left = true;
    std::size_t b = peak;
    while (b + 1 < n && std::isfinite(lods[b + 1]) && lods[b + 1] >= level) ++b;
    if (b + 1 < n && std::isfinite(lods[b + 1])) s.to = crossing(b, b + 1);
    else s.to = positions[b], s.open_right = true;
    return s;
}
