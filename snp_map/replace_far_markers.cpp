// Markers far from both neighbours are mostly misplaced: they are taken out, the map without them
// is fitted, and each goes back into the slot where the multipoint likelihood is highest. A run of
// markers at one place counts as one: a run laid down apart, on wide intervals on both sides,
// holds itself there (each of its markers has the others for neighbours), and the intervals it
// spans are wide only because it is there, so it leaves whole and the map is fitted without it.
#include "map_moves.h"

void replace_far_markers(working_map& map, const search_settings& s, bool only_if_better) {
    const search_settings::far_settings& how = s.far;
    const int M = static_cast<int>(map.order.size());
    if (M < how.min_markers) return;
    const std::vector<double> cm = interval_cm(map.fit);
    const std::vector<int> run = runs_at_one_place(map, s.one_place_crossovers);
    // wide against the intervals between runs (those within a run are next to nothing), listed as
    // cm is, from slot 1
    std::vector<double> between = {0.0};
    for (int k = 1; k < M; ++k)
        if (run[k] != run[k - 1]) between.push_back(cm[k]);
    if (between.size() < 2) return;
    const double far = wide_width(between, how.wide);
    std::vector<char> out(static_cast<std::size_t>(M), 0);
    int taken = 0;
    for (int first = 0, last = 0; first < M; first = last + 1) {
        for (last = first; last + 1 < M && run[last + 1] == run[first];) ++last;
        const bool before = first == 0 || cm[first] > far, after = last == M - 1 || cm[last + 1] > far;
        if (!(before && after)) continue;
        for (int k = first; k <= last; ++k) out[k] = 1;
        taken += last - first + 1;
    }
    if (taken == 0 || M - taken < how.min_left) return;
    const working_map kept = map;
    const int moved = reinsert_markers(map, out, how.put_back, s);
    if (only_if_better && moved > 0 && map.fit.log10_likelihood < kept.fit.log10_likelihood) map = kept;
}
