// Markers too weakly linked to take part in the ordering are offered every slot of a finished map
// in every phase; one whose best place is at least min_lod (log10) more likely than no linkage at
// all goes there, and the map is fitted again.
#include <algorithm>

#include "map_function.h"
#include "map_moves.h"

std::vector<int> place_weak_markers(working_map& map, const std::vector<int>& weak, double min_lod, const search_settings& s) {
    std::vector<int> placed;
    const int M = static_cast<int>(map.order.size());
    if (weak.empty() || M < 2) return placed;
    const marker_scores& data = *map.family;
    // every phase of every weak marker, as markers of their own
    std::vector<int> of_marker;
    working_map candidates = empty_like(map);
    for (std::size_t w = 0; w < weak.size(); ++w) {
        const std::vector<homologue_codes> c1 = phase_candidates(data.p1_dosage[weak[w]]);
        const std::vector<homologue_codes> c2 = phase_candidates(data.p2_dosage[weak[w]]);
        for (const homologue_codes& a : c1)
            for (const homologue_codes& b : c2) {
                of_marker.push_back(static_cast<int>(w));
                candidates.order.push_back(weak[w]);
                candidates.phase[0].push_back(a);
                candidates.phase[1].push_back(b);
            }
    }
    const group_markers model = model_input(map), extra = model_input(candidates);
    const std::vector<std::vector<double>> near = insertion_likelihoods(model, map.fit, extra, s.end_cm);
    slot_window first_slot;   // unlinked: the likelihood does not depend on the slot
    first_slot.first.assign(static_cast<std::size_t>(extra.count), 0);
    first_slot.last.assign(static_cast<std::size_t>(extra.count), 0);
    const std::vector<std::vector<double>> unlinked = insertion_likelihoods(model, map.fit, extra, s.unlinked_cm, &first_slot);
    std::vector<int> best_x(weak.size(), -1), best_slot(weak.size(), 0);
    std::vector<double> best_gain(weak.size(), -1e300), baseline(weak.size(), 0.0);
    for (int x = 0; x < extra.count; ++x) {
        const int w = of_marker[x];
        baseline[w] = unlinked[x][0];
        for (int j = 0; j <= M; ++j)
            if (near[x][j] > best_gain[w]) {
                best_gain[w] = near[x][j];
                best_x[w] = x;
                best_slot[w] = j;
            }
    }
    std::vector<std::vector<int>> into(static_cast<std::size_t>(M + 1));
    for (std::size_t w = 0; w < weak.size(); ++w)
        if (best_x[w] >= 0 && best_gain[w] - baseline[w] >= min_lod) into[best_slot[w]].push_back(best_x[w]);
    // the new map: the markers of each slot spread evenly over the interval they split (joint_cm
    // beyond an end)
    working_map laid = empty_like(map);
    std::vector<double> position;
    double at = 0.0;
    for (int j = 0; j <= M; ++j) {
        const double step = j > 0 && j < M ? haldane_cm(map.fit.r[j]) : s.joint_cm;
        for (std::size_t q = 0; q < into[j].size(); ++q) {
            const int x = into[j][q];
            append_marker(laid, candidates, x);
            placed.push_back(candidates.order[x]);
            position.push_back(at + step * (q + 1) / (into[j].size() + 1));
        }
        if (j < M) {
            if (j > 0) at += step;
            append_marker(laid, map, j);
            position.push_back(at + (j == 0 && !into[0].empty() ? s.joint_cm : 0.0));
        }
    }
    if (placed.empty()) return placed;
    for (std::size_t k = 1; k < position.size(); ++k) position[k] = std::max(position[k], position[k - 1]);
    lay_down(map, laid, position, s);
    refit(map, false, s.weak.fit_steps, s.move_fit_gain);
    return placed;
}
