// Local improvement with the multipoint model: exchanges of neighbours the model prefers, then
// (in the first rounds, when no exchange was made) phases that another beats clearly.
#include <utility>

#include "map_moves.h"

void polish(working_map& map, const search_settings& s) {
    const search_settings::polish_settings& how = s.polish;
    group_markers model = model_input(map);
    std::vector<double> lod;   // margins as they come: the caller works them out anew for the finished map
    for (int round = 0; round < how.rounds; ++round) {
        int changed = 0;
        // neighbours whose exchange the multipoint model prefers change places (not two
        // overlapping exchanges at once)
        const std::vector<double> swap_gain = swap_likelihoods(model, map.fit);
        for (int k = 0; k + 1 < model.count; ++k) {
            if (swap_gain[k] <= how.min_swap_gain) continue;
            if (k + 2 < model.count && swap_gain[k + 1] > swap_gain[k]) continue;
            std::swap(map.order[k], map.order[k + 1]);
            for (int p = 0; p < 2; ++p) std::swap(map.phase[p][k], map.phase[p][k + 1]);
            if (!map.fit.marker_rate.empty()) std::swap(map.fit.marker_rate[k], map.fit.marker_rate[k + 1]);
            ++changed;
            ++k;
        }
        if (round < how.phase_rounds)
            for (int p = 0; p < 2; ++p) {
                if (changed) break;
                changed += check_phases(map, model, p, how.min_phase_gain, lod);
            }
        if (changed == 0) break;
        model = model_input(map);
        fit_multipoint(model, map.fit, false, how.fit_steps, s.move_fit_gain);
    }
}
