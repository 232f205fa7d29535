// Renumbered homologues from the widest intervals on. Where an interval is wide, the two sides of
// it may carry their phases in different numberings of a parent's homologues (phased across a
// stretch that links them weakly, or along a wrong order): every marker after it then seems to
// have switched homologues. Every renumbering of both parents is tried at the widest intervals;
// the best of each interval that the likelihood clearly prefers are made together (each stretch
// between them renumbered by the renumberings before it, composed), and kept when the fitted map
// agrees, else the best alone; again until none pays.
#include <algorithm>
#include <array>

#include "map_moves.h"

namespace {

// A renumbering of both parents (permutation a of P1's homologues, b of P2's: ab = 24 a + b)
// from marker `cut` on, and what it gains.
struct renumbering {
    int cut, ab;
    double gain;
};

// The best renumbering at each of `cuts` that gains more than `min_gain`, the largest gain first
// (ties in map order).
std::vector<renumbering> best_renumberings(const working_map& map, const std::vector<int>& cuts, double min_gain) {
    const int P = static_cast<int>(homologue_permutations().size());
    const std::vector<std::vector<double>> gain = relabel_likelihoods(model_input(map), map.fit, cuts);
    std::vector<renumbering> clear;
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        renumbering best{cuts[k], 0, min_gain};
        for (int ab = 1; ab < P * P; ++ab)
            if (gain[k][ab] > best.gain) best = {cuts[k], ab, gain[k][ab]};
        if (best.ab != 0) clear.push_back(best);
    }
    std::sort(clear.begin(), clear.end(), [](const renumbering& x, const renumbering& y) {
        return x.gain > y.gain || (x.gain == y.gain && x.cut < y.cut);
    });
    return clear;
}

// Every marker from each cut on renumbered, the renumberings of the cuts before it composed.
void renumber(working_map& map, std::vector<renumbering> chosen) {
    const std::vector<std::array<int, 4>>& perms = homologue_permutations();
    const int P = static_cast<int>(perms.size());
    std::sort(chosen.begin(), chosen.end(), [](const renumbering& x, const renumbering& y) { return x.cut < y.cut; });
    std::array<int, 4> now[2] = {{0, 1, 2, 3}, {0, 1, 2, 3}};   // composed so far, per parent
    std::size_t next = 0;
    const int M = static_cast<int>(map.order.size());
    for (int k = 0; k < M; ++k) {
        for (; next < chosen.size() && chosen[next].cut == k; ++next)
            for (int p = 0; p < 2; ++p) {
                const std::array<int, 4>& step = perms[p == 0 ? chosen[next].ab / P : chosen[next].ab % P];
                std::array<int, 4> composed{};
                for (int j = 0; j < 4; ++j) composed[j] = now[p][step[j]];
                now[p] = composed;
            }
        for (int p = 0; p < 2; ++p) {
            const homologue_codes old = map.phase[p][k];
            for (int j = 0; j < 4; ++j) map.phase[p][k][now[p][j]] = old[j];
        }
    }
}

// The renumbered map fitted for comparison.
void renumber_and_fit(working_map& map, const std::vector<renumbering>& chosen, const search_settings& s) {
    renumber(map, chosen);
    refit(map, false, s.renumber.fit_steps, s.move_fit_gain);
}

}  // namespace

void renumber_tails(working_map& map, const search_settings& s) {
    const search_settings::renumber_settings& how = s.renumber;
    for (int round = 0; round < how.rounds; ++round) {
        const int M = static_cast<int>(map.order.size());
        if (M < how.min_markers) return;
        const std::vector<double> cm = interval_cm(map.fit);
        const std::vector<int> cuts = widest_intervals(cm, wide_width(cm, how.wide), static_cast<std::size_t>(how.max_cuts), 1, M);
        if (cuts.empty()) return;
        const std::vector<renumbering> clear = best_renumberings(map, cuts, how.min_gain);
        if (clear.empty()) return;
        const working_map kept = map;
        renumber_and_fit(map, clear, s);
        if (map.fit.log10_likelihood >= kept.fit.log10_likelihood + how.min_fit_gain) continue;
        map = kept;
        if (clear.size() == 1) return;
        renumber_and_fit(map, {clear[0]}, s);
        if (map.fit.log10_likelihood >= kept.fit.log10_likelihood + how.min_fit_gain) continue;
        map = kept;
        return;
    }
}

void renumber_tails_at(working_map& map, const std::vector<int>& cuts, const search_settings& s) {
    // as the searching rounds: a map too short for them is left alone
    if (static_cast<int>(map.order.size()) < s.renumber.min_markers || cuts.empty()) return;
    const std::vector<renumbering> best = best_renumberings(map, cuts, 0.0);
    if (!best.empty()) renumber(map, best);
}
