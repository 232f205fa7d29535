// Multipoint check of every marker's phase in one parent: its margin over the best other phase,
// and a switch to that phase where it is better by more than a bound.
#include <limits>

#include "map_moves.h"

int check_phases(working_map& map, const group_markers& model, int p, double switch_above, std::vector<double>& lod) {
    const int M = model.count;
    std::vector<homologue_codes>& phase = map.phase[p];
    std::vector<std::vector<std::array<int, 4>>> cands(static_cast<std::size_t>(M));
    for (int m = 0; m < M; ++m) {
        const int d = carried_alleles(phase[m]);
        if (d >= 1 && d <= 3) cands[m] = phase_candidates(d);
    }
    std::vector<std::vector<double>> gain;
    phase_likelihoods(model, map.fit, p, cands, gain);
    int switched = 0;
    lod.assign(static_cast<std::size_t>(M), std::numeric_limits<double>::infinity());
    std::vector<homologue_codes> next = phase;
    for (int m = 0; m < M; ++m) {
        if (cands[m].empty()) continue;
        // the best candidate that differs from the marker's own phase
        double best_other = -std::numeric_limits<double>::infinity();
        std::size_t best_k = 0;
        for (std::size_t k = 0; k < cands[m].size(); ++k) {
            if (same_phase_up_to_renumbering(phase, m, cands[m][k], phase[m])) continue;
            if (gain[m][k] > best_other) {
                best_other = gain[m][k];
                best_k = k;
            }
        }
        lod[m] = -best_other;
        if (best_other > switch_above) {
            next[m] = cands[m][best_k];
            ++switched;
        }
    }
    phase = next;
    return switched;
}

void phase_margins(working_map& map, std::vector<double>* lod) {
    // a bound no likelihood margin reaches: the margins only
    constexpr double never = 1e9;
    const group_markers model = model_input(map);
    for (int p = 0; p < 2; ++p) check_phases(map, model, p, never, lod[p]);
}
