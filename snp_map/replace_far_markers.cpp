// Markers far from both neighbours are mostly misplaced: they are taken out, the map without them
// is fitted, and each goes back into the slot where the multipoint likelihood is highest.
#include "map_moves.h"

void replace_far_markers(working_map& map, const search_settings& s) {
    const search_settings::far_settings& how = s.far;
    const int M = static_cast<int>(map.order.size());
    if (M < how.min_markers) return;
    const std::vector<double> cm = interval_cm(map.fit);
    const double far = wide_width(cm, how.wide);
    std::vector<char> out(static_cast<std::size_t>(M), 0);
    int taken = 0;
    for (int k = 0; k < M; ++k) {
        const bool before = k == 0 || cm[k] > far, after = k == M - 1 || cm[k + 1] > far;
        if (before && after) {
            out[k] = 1;
            ++taken;
        }
    }
    if (taken == 0 || M - taken < how.min_left) return;
    reinsert_markers(map, out, how.put_back, s);
}
