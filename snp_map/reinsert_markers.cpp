// Markers taken out of a map and each put back into the slot of the map without them where the
// multipoint likelihood is highest. The map without them keeps the recombination fractions
// composed over the gaps (fitted again first when how.refit_steps > 0); the new map is seeded
// from the positions of the slots and fitted with at most how.fit_steps E-steps.
#include <algorithm>

#include "map_function.h"
#include "map_moves.h"

int reinsert_markers(working_map& map, const std::vector<char>& out, const reinsertion& how, const search_settings& s) {
    const int M = static_cast<int>(map.order.size());
    working_map rest = empty_like(map), moved = empty_like(map);
    std::vector<int> own_slot;   // per moved marker: its slot in the rest
    std::vector<double> rest_r;  // r of the map without them, [0] = 0
    double kept_since = 1.0;     // product of (1 - 2r) since the last marker kept
    for (int k = 0; k < M; ++k) {
        if (k > 0) kept_since *= 1.0 - 2.0 * map.fit.r[k];
        if (out[k]) {
            append_marker(moved, map, k);
            own_slot.push_back(static_cast<int>(rest.order.size()));
            continue;
        }
        rest_r.push_back(rest.order.empty() ? 0.0 : 0.5 * (1.0 - kept_since));
        kept_since = 1.0;
        append_marker(rest, map, k);
    }
    if (moved.order.empty() || static_cast<int>(rest.order.size()) < s.min_rest_markers) return 0;
    const group_markers rest_model = model_input(rest);
    rest.fit = map.fit;
    rest.fit.r = rest_r;
    carry_marker_rates(rest.fit, map.order, rest.order);
    if (how.refit_steps > 0) fit_multipoint(rest_model, rest.fit, false, how.refit_steps, s.move_fit_gain);
    // the markers as candidates: each in its own phases, or with every_phase in every phase of
    // both parents (its own first)
    std::vector<int> of_moved;
    working_map candidates = empty_like(map);
    for (std::size_t x = 0; x < moved.order.size(); ++x) {
        std::vector<homologue_codes> each[2] = {{moved.phase[0][x]}, {moved.phase[1][x]}};
        if (how.every_phase)
            for (int p = 0; p < 2; ++p)
                for (const homologue_codes& c : phase_candidates(carried_alleles(moved.phase[p][x])))
                    if (c != moved.phase[p][x]) each[p].push_back(c);
        for (const homologue_codes& a : each[0])
            for (const homologue_codes& b : each[1]) {
                of_moved.push_back(static_cast<int>(x));
                candidates.order.push_back(moved.order[x]);
                candidates.phase[0].push_back(a);
                candidates.phase[1].push_back(b);
            }
    }
    const group_markers extra = model_input(candidates);
    const int R = static_cast<int>(rest.order.size());
    slot_window near;
    for (int x : of_moved) {
        near.first.push_back(std::max(0, own_slot[x] - how.window));
        near.last.push_back(std::min(R, own_slot[x] + how.window));
    }
    const std::vector<std::vector<double>> gain =
        insertion_likelihoods(rest_model, rest.fit, extra, s.end_cm, how.window > 0 ? &near : nullptr);
    // each marker's best slot and phase, when they beat its own by the margin
    std::vector<std::vector<int>> into(static_cast<std::size_t>(R + 1));
    int changed = 0;
    for (int row = 0; row < extra.count;) {
        const int x = of_moved[row], first_row = row;
        const double own = gain[row][own_slot[x]];
        int best = own_slot[x], best_row = row;
        double best_gain = own + how.min_gain;
        for (; row < extra.count && of_moved[row] == x; ++row)
            for (int j = 0; j <= R; ++j)
                if (gain[row][j] > best_gain) {
                    best_gain = gain[row][j];
                    best = j;
                    best_row = row;
                }
        for (int p = 0; p < 2; ++p) moved.phase[p][x] = candidates.phase[p][best_row];
        changed += best != own_slot[x] || best_row != first_row ? 1 : 0;
        into[best].push_back(x);
    }
    if (changed == 0 && how.refit_steps == 0) return 0;
    // the new map: the markers of each slot spread evenly over the interval they split (joint_cm
    // beyond an end)
    working_map laid = empty_like(map);
    std::vector<double> position;
    double pos = 0.0;
    for (int j = 0; j <= R; ++j) {
        const double lo = j == 0 ? 0.0 : pos, step = j > 0 && j < R ? haldane_cm(rest.fit.r[j]) : s.joint_cm;
        for (std::size_t q = 0; q < into[j].size(); ++q) {
            append_marker(laid, moved, into[j][q]);
            position.push_back(lo + step * (q + 1) / (into[j].size() + 1));
        }
        if (j < R) {
            if (j > 0) pos += haldane_cm(rest.fit.r[j]);
            append_marker(laid, rest, j);
            position.push_back(pos + (j == 0 && !into[0].empty() ? s.joint_cm : 0.0));
        }
    }
    // positions only seed the fit: keep them increasing
    for (std::size_t k = 1; k < position.size(); ++k) position[k] = std::max(position[k], position[k - 1]);
    lay_down(map, laid, position, s);
    refit(map, false, how.fit_steps, s.move_fit_gain);
    return changed;
}
