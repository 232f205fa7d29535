// The markers on either side of the widest intervals are often ones laid down in the wrong place
// with phases that fit only there: each is taken out and offered every slot in every phase, and
// moves where the likelihood clearly prefers it. Kept when the fitted map agrees.
#include "map_moves.h"

void replace_loose_markers(working_map& map, const search_settings& s) {
    const search_settings::loose_settings& how = s.loose;
    const int M = static_cast<int>(map.order.size());
    if (M < how.min_markers) return;
    const std::vector<double> cm = interval_cm(map.fit);
    const std::vector<int> widest = widest_intervals(cm, wide_width(cm, how.wide), static_cast<std::size_t>(M), 1, M);
    std::vector<char> out(static_cast<std::size_t>(M), 0);
    int taken = 0;
    for (int k : widest) {
        if (taken + 2 > M / how.share) break;
        for (int m : {k - 1, k}) {
            taken += out[m] ? 0 : 1;
            out[m] = 1;
        }
    }
    if (taken == 0) return;
    const working_map kept = map;
    const int moved = reinsert_markers(map, out, how.put_back, s);
    if (moved > 0 && map.fit.log10_likelihood < kept.fit.log10_likelihood) map = kept;
}
