// A map folded onto itself (one end laid down backwards alongside the rest) has a wide interval
// at the fold, and the phases across it come from markers that are not neighbours at all: at
// the widest intervals each end of the map is reversed where it lies and the joint renumbered
// to fit, and the best of these maps is kept when the fitted likelihood prefers it.
#include <algorithm>
#include <cstdlib>

#include "map_moves.h"

void unfold_ends(working_map& map, const search_settings& s) {
    const search_settings::unfold_settings& how = s.unfold;
    const int M = static_cast<int>(map.order.size());
    if (M < how.min_markers) return;
    const std::vector<double> cm = interval_cm(map.fit);
    const std::vector<int> cuts =
        widest_intervals(cm, wide_width(cm, how.wide), static_cast<std::size_t>(how.folds), how.min_end, M - how.min_end);
    if (cuts.empty()) return;
    const working_map kept = map;
    working_map best = kept;
    for (int cut : cuts)
        for (int end = 0; end < 2; ++end) {
            map = kept;
            const int from = end == 0 ? 0 : cut, to = end == 0 ? cut : M;   // markers reversed
            working_map laid = map;
            std::reverse(laid.order.begin() + from, laid.order.begin() + to);
            for (int p = 0; p < 2; ++p) std::reverse(laid.phase[p].begin() + from, laid.phase[p].begin() + to);
            // the intervals as they were, read backwards inside the reversed end; joint_cm at the joint
            std::vector<double> position(static_cast<std::size_t>(M), 0.0);
            for (int k = 1; k < M; ++k) {
                const int a = k - 1 >= from && k - 1 < to ? from + to - k : k - 1;   // old index of marker k-1
                const int b = k >= from && k < to ? from + to - 1 - k : k;           // old index of marker k
                position[k] = position[k - 1] + (std::abs(a - b) == 1 ? cm[std::max(a, b)] : s.joint_cm);
            }
            lay_down(map, laid, position, s);
            map.fit.active.clear();
            renumber_tails_at(map, {cut}, s);
            refit(map, false, how.fit_steps, s.move_fit_gain);
            if (map.fit.log10_likelihood > best.fit.log10_likelihood + how.min_fit_gain) best = map;
        }
    map = best;
}
