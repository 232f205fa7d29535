// The map of one group, step by step: screen, pair table, order, pairwise phases, multipoint
// distances, local moves judged by the multipoint likelihood (exchanges, misplaced markers put
// back, stretches moved or reversed, every marker reinserted where it fits best), multipoint check of every
// phase, markers that fit badly or hang loose at an end left out.
#include "map_group.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "marker_order.h"
#include "marker_screening.h"
#include "multipoint_model.h"
#include "pair_table.h"
#include "qtl_genotype_tables.h"

namespace {

// Fits that only judge a move stop once the likelihood rises by less than this (log10 units) per
// cycle of steps; the maps kept are fitted to the end, and the printed distances come from a fit
// of their own (below).
constexpr double move_fit_gain = 0.01;
// The fit behind the printed distances stops once two cycles of steps in a row raise the
// likelihood by less than this: the map's length has then settled to within about 0.5% (well
// inside its standard error with a few hundred individuals), and the steps left mostly move
// the individuals' error rates a little.
constexpr double printed_fit_gain = 0.02;

// The markers at `order` (numbers of the representatives) with their phases, as the model reads them.
group_markers model_markers(const marker_scores& data, const std::vector<int>& reps, const std::vector<int>& order,
                            const std::vector<homologue_codes>& p1, const std::vector<homologue_codes>& p2) {
    group_markers g;
    g.count = static_cast<int>(order.size());
    g.individual_count = data.individual_count;
    const std::size_t n = static_cast<std::size_t>(data.individual_count);
    g.score.resize(order.size() * n);
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::array<int, 8> ph{};
        for (int h = 0; h < 4; ++h) {
            ph[h] = p1[k][h];
            ph[4 + h] = p2[k][h];
        }
        g.phase.push_back(ph);
        const int* s = &data.scores[static_cast<std::size_t>(reps[order[k]]) * n];
        for (std::size_t i = 0; i < n; ++i) {
            const int v = s[i];
            g.score[k * n + i] = static_cast<std::uint8_t>(v >= 0 && v <= 4 ? v : 9);
        }
    }
    return g;
}

// Starting recombination fractions from the coordinates of the ordering.
std::vector<double> start_fractions(const std::vector<double>& position) {
    std::vector<double> r(position.size(), 0.0);
    for (std::size_t k = 1; k < position.size(); ++k)
        r[k] = std::clamp(haldane_recombination(position[k] - position[k - 1]), 0.002, 0.3);
    return r;
}

// Haldane cM of every interval of the fit: cm[k] between markers k-1 and k (cm[0] = 0).
std::vector<double> interval_cm(const multipoint_fit& fit) {
    std::vector<double> cm(fit.r.size(), 0.0);
    for (std::size_t k = 1; k < fit.r.size(); ++k) cm[k] = haldane_cm(fit.r[k]);
    return cm;
}

// The median of a list (0 when empty).
double median_of(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of the intervals cm[1..] (at least one).
double median_interval(const std::vector<double>& cm) { return median_of(std::vector<double>(cm.begin() + 1, cm.end())); }

// The intervals k (first <= k < end) wider than `wide` cM, the widest first (ties in map order),
// at most `most` of them.
std::vector<int> widest_intervals(const std::vector<double>& cm, double wide, std::size_t most, int first, int end) {
    std::vector<int> k_of;
    for (int k = first; k < end; ++k)
        if (cm[k] > wide) k_of.push_back(k);
    std::sort(k_of.begin(), k_of.end(), [&](int a, int b) { return cm[a] > cm[b] || (cm[a] == cm[b] && a < b); });
    if (k_of.size() > most) k_of.resize(most);
    return k_of;
}

// The map as it stands, to go back to when a move does not pay.
struct map_state {
    std::vector<int> order;
    std::vector<homologue_codes> phase[2];
    group_markers g;
    multipoint_fit fit;
};

// Puts the map back as it was saved.
void restore(const map_state& state, std::vector<int>& order, std::vector<homologue_codes>* phase, group_markers& g,
             multipoint_fit& fit) {
    order = state.order;
    phase[0] = state.phase[0];
    phase[1] = state.phase[1];
    g = state.g;
    fit = state.fit;
}

// The markers' own error rates of `fit` (whose markers were at `before`) for the markers at
// `after`; a marker new to the map gets the markers' mean.
void carry_marker_rates(multipoint_fit& fit, const std::vector<int>& before, const std::vector<int>& after) {
    if (fit.marker_rate.size() != before.size()) {
        fit.marker_rate.clear();
        return;
    }
    std::map<int, double> rate_of;
    for (std::size_t k = 0; k < before.size(); ++k) rate_of[before[k]] = fit.marker_rate[k];
    const double mean = mean_marker_rate(fit);
    std::vector<double> rate;
    for (int v : after) {
        const auto it = rate_of.find(v);
        rate.push_back(it == rate_of.end() ? mean : it->second);
    }
    fit.marker_rate = std::move(rate);
}

// The individuals of `left_out` whose scores the finished map (fitted without them) reads as
// well as the family's: a map still rough when they were judged may have made crossovers of a
// sound individual look like wrong scores. Their error rates are estimated under the map as it
// stands (its fractions and the markers' rates kept) from `full`, the map's markers with every
// individual's scores.
std::vector<int> sound_after_all(const group_markers& full, const multipoint_fit& fit, const std::vector<int>& left_out,
                                 double limit) {
    std::vector<double> rate = fit.individual_error;
    if (left_out.empty() || rate.size() != static_cast<std::size_t>(full.individual_count)) return {};
    for (int i : left_out) rate[i] = fit.error_rate;
    std::vector<double> switches = fit.individual_switches;
    for (int step = 0; step < 5; ++step) {
        const expectation x = expectation_step(full, fit.r, rate, nullptr, marker_rates_of(fit));
        for (int i : left_out) {
            rate[i] = std::clamp(x.individual_errors[i] / std::max(1.0, x.individual_scored[i]), 1e-5, 0.5);
            if (static_cast<std::size_t>(i) < switches.size()) switches[i] = x.individual_switches[i];
        }
    }
    multipoint_fit judged = fit;
    judged.individual_error = rate;
    judged.individual_switches = switches;
    const std::vector<int> still = badly_scored_individuals(judged, limit);
    std::vector<int> sound;
    for (int i : left_out)
        if (!std::binary_search(still.begin(), still.end(), i)) sound.push_back(i);
    return sound;
}

// The family with the scores of `individuals` taken as missing.
marker_scores without_individuals(const marker_scores& data, const std::vector<int>& individuals) {
    marker_scores masked = data;
    const std::size_t n = static_cast<std::size_t>(data.individual_count);
    for (std::size_t m = 0; m < static_cast<std::size_t>(data.marker_count); ++m)
        for (int i : individuals) masked.scores[m * n + static_cast<std::size_t>(i)] = missing_dosage;
    return masked;
}

// Multipoint margins of every marker's phase in parent p; switches a marker whose best other
// phase is better by more than `switch_above`. Returns the number of markers switched.
int check_phases(const group_markers& g, const multipoint_fit& fit, int p, std::vector<homologue_codes>& phase,
                 std::vector<double>& lod, double switch_above) {
    const int M = g.count;
    std::vector<std::vector<std::array<int, 4>>> cands(static_cast<std::size_t>(M));
    for (int m = 0; m < M; ++m) {
        const int d = carried_alleles(phase[m]);
        if (d >= 1 && d <= 3) cands[m] = phase_candidates(d);
    }
    std::vector<std::vector<double>> gain;
    phase_likelihoods(g, fit, p, cands, gain);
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

// Where an interval is wide, the two sides of it may carry their phases in different numberings
// of a parent's homologues (phased across a stretch that links them weakly, or along a wrong
// order): every marker after it then seems to have switched homologues. Every renumbering of both
// parents is tried at the widest intervals; the best of each interval that the likelihood clearly
// prefers are made together (each stretch between them renumbered by the renumberings before it,
// composed), and kept when the fitted map agrees, else the best alone; again until none pays.
// With `only`, one round at those cuts alone, the best renumbering of each made whatever it
// gains and the map not fitted again.
void renumber_tails(const marker_scores& data, const std::vector<int>& reps, const std::vector<int>& order,
                    std::vector<homologue_codes>* phase, group_markers& g, multipoint_fit& fit,
                    const std::vector<int>* only = nullptr) {
    constexpr int rounds = 6, max_cuts = 8, fit_steps = 30;
    constexpr double min_gain = 3.0;
    const std::vector<std::array<int, 4>>& perms = homologue_permutations();
    const int P = static_cast<int>(perms.size());
    struct renumbering {
        int cut, ab;
        double gain;
    };
    // every marker from each cut on renumbered, the cuts in map order
    auto apply = [&](std::vector<renumbering> chosen) {
        std::sort(chosen.begin(), chosen.end(), [](const renumbering& x, const renumbering& y) { return x.cut < y.cut; });
        std::array<int, 4> now[2] = {{0, 1, 2, 3}, {0, 1, 2, 3}};   // composed so far, per parent
        std::size_t next = 0;
        for (int k = 0; k < g.count; ++k) {
            for (; next < chosen.size() && chosen[next].cut == k; ++next)
                for (int p = 0; p < 2; ++p) {
                    const std::array<int, 4>& step = perms[p == 0 ? chosen[next].ab / P : chosen[next].ab % P];
                    std::array<int, 4> composed{};
                    for (int j = 0; j < 4; ++j) composed[j] = now[p][step[j]];
                    now[p] = composed;
                }
            for (int p = 0; p < 2; ++p) {
                const homologue_codes old = phase[p][k];
                for (int j = 0; j < 4; ++j) phase[p][k][now[p][j]] = old[j];
            }
        }
        g = model_markers(data, reps, order, phase[0], phase[1]);
        if (!only) fit_multipoint(g, fit, false, fit_steps, move_fit_gain);
    };
    for (int round = 0; round < rounds; ++round) {
        const int M = g.count;
        if (M < 4) return;
        const std::vector<double> cm = interval_cm(fit);
        const double wide = std::max(2.0, 3.0 * median_interval(cm));
        std::vector<int> cuts = only ? *only : widest_intervals(cm, wide, max_cuts, 1, M);
        if (cuts.empty()) return;
        const std::vector<std::vector<double>> gain = relabel_likelihoods(g, fit, cuts);
        std::vector<renumbering> clear;
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            renumbering best{cuts[k], 0, only ? 0.0 : min_gain};
            for (int ab = 1; ab < P * P; ++ab)
                if (gain[k][ab] > best.gain) best = {cuts[k], ab, gain[k][ab]};
            if (best.ab != 0) clear.push_back(best);
        }
        if (clear.empty()) return;
        std::sort(clear.begin(), clear.end(), [](const renumbering& x, const renumbering& y) {
            return x.gain > y.gain || (x.gain == y.gain && x.cut < y.cut);
        });
        const map_state kept{order, {phase[0], phase[1]}, g, fit};
        apply(clear);
        if (only) return;
        if (fit.log10_likelihood >= kept.fit.log10_likelihood + 1.0) continue;
        std::vector<int> same = order;
        restore(kept, same, phase, g, fit);
        if (clear.size() == 1) return;
        apply({clear[0]});
        if (fit.log10_likelihood >= kept.fit.log10_likelihood + 1.0) continue;
        restore(kept, same, phase, g, fit);
        return;
    }
}

// Local improvement with the multipoint model: neighbours exchange places where the model
// prefers it (never two overlapping exchanges at once), phases change where another is better;
// the map is fitted again after each round.
void polish(const marker_scores& data, const std::vector<int>& reps, std::vector<int>& order,
            std::vector<homologue_codes>* phase, std::vector<double>* lod, group_markers& g, multipoint_fit& fit) {
    for (int round = 0; round < 5; ++round) {
        int changed = 0;
        // neighbours whose exchange the multipoint model prefers change places (not two
        // overlapping exchanges at once)
        const std::vector<double> swap_gain = swap_likelihoods(g, fit);
        for (int k = 0; k + 1 < g.count; ++k) {
            if (swap_gain[k] <= 0.3) continue;
            if (k + 2 < g.count && swap_gain[k + 1] > swap_gain[k]) continue;
            std::swap(order[k], order[k + 1]);
            for (int p = 0; p < 2; ++p) std::swap(phase[p][k], phase[p][k + 1]);
            if (!fit.marker_rate.empty()) std::swap(fit.marker_rate[k], fit.marker_rate[k + 1]);
            ++changed;
            ++k;
        }
        if (round < 3)
            for (int p = 0; p < 2; ++p) {
                if (changed) break;
                changed += check_phases(g, fit, p, phase[p], lod[p], 1.0);
            }
        if (changed == 0) break;
        g = model_markers(data, reps, order, phase[0], phase[1]);
        fit_multipoint(g, fit, false, 30, move_fit_gain);
    }
}

// Takes the markers marked in `out` out of the map and puts each back into the slot of the map
// without them where the multipoint likelihood is highest, when that beats its own slot by more
// than min_gain (log10); markers going into one slot keep their old order. The map without them
// keeps the recombination fractions composed over the gaps, fitted again first when refit_steps
// > 0; the new map is fitted with at most fit_steps E-steps. A window > 0 limits each marker to
// that many slots either side of its own. Returns the number of markers moved.
int reinsert_markers(const marker_scores& data, const std::vector<int>& reps, std::vector<int>& order,
                     std::vector<homologue_codes>* phase, group_markers& g, multipoint_fit& fit,
                     const std::vector<char>& out, double min_gain, int refit_steps, int fit_steps, int window = 0,
                     bool every_phase = false) {
    const int M = g.count;
    std::vector<int> rest_order, moved, own_slot;
    std::vector<homologue_codes> rest_phase[2], moved_phase[2];
    std::vector<double> rest_r;   // r of the map without them, [0] = 0
    double kept_since = 1.0;      // product of (1 - 2r) since the last marker kept
    for (int k = 0; k < M; ++k) {
        if (k > 0) kept_since *= 1.0 - 2.0 * fit.r[k];
        if (out[k]) {
            moved.push_back(order[k]);
            own_slot.push_back(static_cast<int>(rest_order.size()));
            for (int p = 0; p < 2; ++p) moved_phase[p].push_back(phase[p][k]);
            continue;
        }
        rest_r.push_back(rest_order.empty() ? 0.0 : 0.5 * (1.0 - kept_since));
        kept_since = 1.0;
        rest_order.push_back(order[k]);
        for (int p = 0; p < 2; ++p) rest_phase[p].push_back(phase[p][k]);
    }
    if (moved.empty() || rest_order.size() < 4) return 0;
    const group_markers rest = model_markers(data, reps, rest_order, rest_phase[0], rest_phase[1]);
    multipoint_fit rest_fit = fit;
    rest_fit.r = rest_r;
    carry_marker_rates(rest_fit, order, rest_order);
    if (refit_steps > 0) fit_multipoint(rest, rest_fit, false, refit_steps, move_fit_gain);
    // the markers as candidates: each in its own phases, or with every_phase in every phase of
    // both parents (its own first)
    std::vector<int> of_moved, candidate_order;
    std::vector<homologue_codes> candidate_phase[2];
    for (std::size_t x = 0; x < moved.size(); ++x) {
        std::vector<homologue_codes> each[2] = {{moved_phase[0][x]}, {moved_phase[1][x]}};
        if (every_phase)
            for (int p = 0; p < 2; ++p)
                for (const homologue_codes& c : phase_candidates(carried_alleles(moved_phase[p][x])))
                    if (c != moved_phase[p][x]) each[p].push_back(c);
        for (const homologue_codes& a : each[0])
            for (const homologue_codes& b : each[1]) {
                of_moved.push_back(static_cast<int>(x));
                candidate_order.push_back(moved[x]);
                candidate_phase[0].push_back(a);
                candidate_phase[1].push_back(b);
            }
    }
    const group_markers extra = model_markers(data, reps, candidate_order, candidate_phase[0], candidate_phase[1]);
    const int R = static_cast<int>(rest_order.size());
    slot_window near;
    for (int x : of_moved) {
        near.first.push_back(std::max(0, own_slot[x] - window));
        near.last.push_back(std::min(R, own_slot[x] + window));
    }
    const std::vector<std::vector<double>> gain = insertion_likelihoods(rest, rest_fit, extra, 1.0, window > 0 ? &near : nullptr);
    std::vector<std::vector<int>> into(static_cast<std::size_t>(R + 1));
    int changed = 0;
    for (int row = 0; row < extra.count;) {
        const int x = of_moved[row], first_row = row;
        const double own = gain[row][own_slot[x]];
        int best = own_slot[x], best_row = row;
        double best_gain = own + min_gain;
        for (; row < extra.count && of_moved[row] == x; ++row)
            for (int j = 0; j <= R; ++j)
                if (gain[row][j] > best_gain) {
                    best_gain = gain[row][j];
                    best = j;
                    best_row = row;
                }
        for (int p = 0; p < 2; ++p) moved_phase[p][x] = candidate_phase[p][best_row];
        changed += best != own_slot[x] || best_row != first_row ? 1 : 0;
        into[best].push_back(x);
    }
    if (changed == 0 && refit_steps == 0) return 0;
    std::vector<int> new_order;
    std::vector<homologue_codes> new_phase[2];
    std::vector<double> new_position;
    double pos = 0.0;
    for (int j = 0; j <= R; ++j) {
        const double lo = j == 0 ? 0.0 : pos, step = j > 0 && j < R ? haldane_cm(rest_fit.r[j]) : 1.0;
        for (std::size_t q = 0; q < into[j].size(); ++q) {
            const int x = into[j][q];
            new_order.push_back(moved[x]);
            for (int p = 0; p < 2; ++p) new_phase[p].push_back(moved_phase[p][x]);
            new_position.push_back(lo + step * (q + 1) / (into[j].size() + 1));
        }
        if (j < R) {
            if (j > 0) pos += haldane_cm(rest_fit.r[j]);
            new_order.push_back(rest_order[j]);
            for (int p = 0; p < 2; ++p) new_phase[p].push_back(rest_phase[p][j]);
            new_position.push_back(pos + (j == 0 && !into[0].empty() ? 1.0 : 0.0));
        }
    }
    carry_marker_rates(fit, order, new_order);
    order = new_order;
    for (int p = 0; p < 2; ++p) phase[p] = new_phase[p];
    g = model_markers(data, reps, order, phase[0], phase[1]);
    // positions only seed the fit: keep them increasing
    for (std::size_t k = 1; k < new_position.size(); ++k) new_position[k] = std::max(new_position[k], new_position[k - 1]);
    fit.r = start_fractions(new_position);
    fit_multipoint(g, fit, false, fit_steps, move_fit_gain);
    return changed;
}

// Markers far from both neighbours are mostly misplaced: they are taken out, the map without them
// is fitted, and each goes back into the slot where the multipoint likelihood is highest.
void replace_far_markers(const marker_scores& data, const std::vector<int>& reps, std::vector<int>& order,
                         std::vector<homologue_codes>* phase, group_markers& g, multipoint_fit& fit) {
    const int M = g.count;
    if (M < 6) return;
    const std::vector<double> cm = interval_cm(fit);
    const double far = std::max(1.5, 3.0 * median_interval(cm));
    std::vector<char> out(static_cast<std::size_t>(M), 0);
    int taken = 0;
    for (int k = 0; k < M; ++k) {
        const bool before = k == 0 || cm[k] > far, after = k == M - 1 || cm[k + 1] > far;
        if (before && after) {
            out[k] = 1;
            ++taken;
        }
    }
    if (taken == 0 || M - taken < 4) return;
    reinsert_markers(data, reps, order, phase, g, fit, out, -1e300, 30, 60, 0, true);
}

// The markers on either side of the widest intervals are often ones laid down in the wrong place
// with phases that fit only there: each is taken out and offered every slot in every phase, and
// moves where the likelihood clearly prefers it. Kept when the fitted map agrees.
void replace_loose_markers(const marker_scores& data, const std::vector<int>& reps, std::vector<int>& order,
                           std::vector<homologue_codes>* phase, group_markers& g, multipoint_fit& fit) {
    const int M = g.count;
    if (M < 8) return;
    const std::vector<double> cm = interval_cm(fit);
    const double wide = std::max(3.0, 4.0 * median_interval(cm));
    const std::vector<int> widest = widest_intervals(cm, wide, static_cast<std::size_t>(M), 1, M);
    std::vector<char> out(static_cast<std::size_t>(M), 0);
    int taken = 0;
    for (int k : widest) {
        if (taken + 2 > M / 10) break;
        for (int m : {k - 1, k}) {
            taken += out[m] ? 0 : 1;
            out[m] = 1;
        }
    }
    if (taken == 0) return;
    const map_state kept{order, {phase[0], phase[1]}, g, fit};
    const int moved = reinsert_markers(data, reps, order, phase, g, fit, out, 1.0, 0, 30, 0, true);
    if (moved > 0 && fit.log10_likelihood < kept.fit.log10_likelihood) restore(kept, order, phase, g, fit);
}

// A map folded onto itself (one end laid down backwards alongside the rest) has a wide interval
// at the fold, and the phases across it come from markers that are not neighbours at all: at
// the widest intervals each end of the map is reversed where it lies and the joint renumbered
// to fit, and the best of these maps is kept when the fitted likelihood prefers it.
void unfold_ends(const marker_scores& data, const std::vector<int>& reps, std::vector<int>& order,
                 std::vector<homologue_codes>* phase, group_markers& g, multipoint_fit& fit) {
    constexpr int folds = 2;
    const int M = g.count;
    if (M < 12) return;
    const std::vector<double> cm = interval_cm(fit);
    const double wide = std::max(3.0, 4.0 * median_interval(cm));
    const std::vector<int> cuts = widest_intervals(cm, wide, folds, 3, M - 3);
    if (cuts.empty()) return;
    const map_state kept{order, {phase[0], phase[1]}, g, fit};
    map_state best = kept;
    for (int cut : cuts)
        for (int end = 0; end < 2; ++end) {
            restore(kept, order, phase, g, fit);
            const int from = end == 0 ? 0 : cut, to = end == 0 ? cut : M;   // markers reversed
            std::vector<int> new_order = order;
            std::vector<homologue_codes> new_phase[2] = {phase[0], phase[1]};
            std::vector<double> position(static_cast<std::size_t>(M), 0.0);
            std::reverse(new_order.begin() + from, new_order.begin() + to);
            for (int p = 0; p < 2; ++p) std::reverse(new_phase[p].begin() + from, new_phase[p].begin() + to);
            // the intervals as they were, read backwards inside the reversed end; 1 cM at the joint
            for (int k = 1; k < M; ++k) {
                const int a = k - 1 >= from && k - 1 < to ? from + to - k : k - 1;   // old index of marker k-1
                const int b = k >= from && k < to ? from + to - 1 - k : k;           // old index of marker k
                position[k] = position[k - 1] + (std::abs(a - b) == 1 ? cm[std::max(a, b)] : 1.0);
            }
            carry_marker_rates(fit, order, new_order);
            order = new_order;
            for (int p = 0; p < 2; ++p) phase[p] = new_phase[p];
            g = model_markers(data, reps, order, phase[0], phase[1]);
            fit.r = start_fractions(position);
            fit.active.clear();
            const std::vector<int> joint = {cut};
            renumber_tails(data, reps, order, phase, g, fit, &joint);
            fit_multipoint(g, fit, false, 30, move_fit_gain);
            if (fit.log10_likelihood > best.fit.log10_likelihood + 1.0) best = {order, {phase[0], phase[1]}, g, fit};
        }
    restore(best, order, phase, g, fit);
}

// A stretch of markers laid down as a whole in the wrong place (it holds together but sits
// between markers it is not linked to) leaves wide intervals at both its ends, and moving one
// marker at a time cannot mend it: every stretch between two of the widest intervals, up to a
// quarter of the map, is taken out and tried in every slot of the rest, as it is and reversed. The move that
// raises the multipoint likelihood most is kept, and again until none does.
void move_blocks(const marker_scores& data, const std::vector<int>& reps, std::vector<int>& order,
                 std::vector<homologue_codes>* phase, group_markers& g, multipoint_fit& fit) {
    constexpr int rounds = 4, max_cuts = 5;
    for (int round = 0; round < rounds; ++round) {
        const int M = g.count;
        if (M < 8) return;
        const std::vector<double> cm = interval_cm(fit);
        const double wide = std::max(3.0, 4.0 * median_interval(cm));
        // a stretch starts at a cut: the first marker after a wide interval
        std::vector<int> cut = widest_intervals(cm, wide, max_cuts, 1, M);
        cut.push_back(0);
        cut.push_back(M);
        std::sort(cut.begin(), cut.end());
        double best_gain = 1.0;
        int best_from = -1, best_to = -1, best_slot = -1, best_way = 0;
        for (std::size_t a = 0; a < cut.size(); ++a)
            for (std::size_t b = a + 1; b < cut.size(); ++b) {
                const int from = cut[a], to = cut[b];   // markers from .. to-1
                if (to - from > M / 4) continue;   // a larger stretch moves as the rest around it
                // the rest, with the fraction across the gap composed
                std::vector<int> rest_order, block_order;
                std::vector<homologue_codes> rest_phase[2], block_phase[2];
                std::vector<double> rest_r, block_r;
                double across = 1.0;
                for (int k = 0; k < M; ++k) {
                    if (k >= from && k < to) {
                        block_order.push_back(order[k]);
                        for (int p = 0; p < 2; ++p) block_phase[p].push_back(phase[p][k]);
                        block_r.push_back(k == from ? 0.0 : fit.r[k]);
                        if (k > 0) across *= 1.0 - 2.0 * fit.r[k];
                        continue;
                    }
                    if (k > 0 && k == to) across *= 1.0 - 2.0 * fit.r[k];
                    rest_r.push_back(rest_order.empty() ? 0.0 : k == to && from > 0 ? 0.5 * (1.0 - across) : fit.r[k]);
                    rest_order.push_back(order[k]);
                    for (int p = 0; p < 2; ++p) rest_phase[p].push_back(phase[p][k]);
                }
                const group_markers rest = model_markers(data, reps, rest_order, rest_phase[0], rest_phase[1]);
                const group_markers block = model_markers(data, reps, block_order, block_phase[0], block_phase[1]);
                multipoint_fit rest_fit = fit;
                rest_fit.r = rest_r;
                carry_marker_rates(rest_fit, order, rest_order);
                multipoint_fit block_fit = fit;
                carry_marker_rates(block_fit, order, block_order);
                const std::array<std::vector<double>, 2> gain = block_insertion_likelihoods(
                    rest, rest_fit, block, block_r, marker_rates_of(block_fit), 1.0);
                const double own = gain[0][from];
                const int R = static_cast<int>(rest_order.size());
                for (int way = 0; way < 2; ++way)
                    for (int j = 0; j <= R; ++j) {
                        if (way == 0 && j == from) continue;
                        if (gain[way][j] - own > best_gain) {
                            best_gain = gain[way][j] - own;
                            best_from = from;
                            best_to = to;
                            best_slot = j;
                            best_way = way;
                        }
                    }
            }
        if (best_from < 0) return;
        // the new order: the rest with the block (reversed or not) in its slot
        std::vector<int> block(order.begin() + best_from, order.begin() + best_to), new_order;
        std::vector<homologue_codes> block_phase[2] = {
            std::vector<homologue_codes>(phase[0].begin() + best_from, phase[0].begin() + best_to),
            std::vector<homologue_codes>(phase[1].begin() + best_from, phase[1].begin() + best_to)};
        std::vector<double> block_cm;
        for (int k = best_from + 1; k < best_to; ++k) block_cm.push_back(cm[k]);
        if (best_way == 1) {
            std::reverse(block.begin(), block.end());
            for (int p = 0; p < 2; ++p) std::reverse(block_phase[p].begin(), block_phase[p].end());
            std::reverse(block_cm.begin(), block_cm.end());
        }
        std::vector<homologue_codes> new_phase[2];
        std::vector<double> position;
        double at = 0.0;
        int rest_seen = 0;
        auto put_block = [&]() {
            for (std::size_t q = 0; q < block.size(); ++q) {
                if (!new_order.empty()) at += q == 0 ? 1.0 : block_cm[q - 1];
                new_order.push_back(block[q]);
                for (int p = 0; p < 2; ++p) new_phase[p].push_back(block_phase[p][q]);
                position.push_back(at);
            }
        };
        for (int k = 0; k < M; ++k) {
            if (k >= best_from && k < best_to) continue;
            if (rest_seen == best_slot) put_block();
            if (!new_order.empty()) at += k > 0 && k - 1 >= best_from && k - 1 < best_to ? 1.0 : std::max(cm[k], 0.0);
            new_order.push_back(order[k]);
            for (int p = 0; p < 2; ++p) new_phase[p].push_back(phase[p][k]);
            position.push_back(at);
            ++rest_seen;
        }
        if (rest_seen == best_slot) put_block();
        const map_state kept{order, {phase[0], phase[1]}, g, fit};
        carry_marker_rates(fit, order, new_order);
        order = new_order;
        for (int p = 0; p < 2; ++p) phase[p] = new_phase[p];
        g = model_markers(data, reps, order, phase[0], phase[1]);
        fit.r = start_fractions(position);
        fit_multipoint(g, fit, false, 30, move_fit_gain);
        if (fit.log10_likelihood < kept.fit.log10_likelihood) {
            restore(kept, order, phase, g, fit);
            return;
        }
    }
}

// Every marker in turn, in spaced batches (every third marker at once), is taken out and put
// back where the multipoint likelihood is highest, when that beats its own place by a clear
// margin; rounds go on while markers move. This mends local misorders that exchanges of
// neighbours cannot reach.
void reinsert_every_marker(const marker_scores& data, const std::vector<int>& reps, std::vector<int>& order,
                           std::vector<homologue_codes>* phase, group_markers& g, multipoint_fit& fit) {
    constexpr int batches = 3, rounds = 6;
    for (int round = 0; round < rounds; ++round) {
        int moved = 0;
        for (int b = 0; b < batches; ++b) {
            std::vector<char> out(static_cast<std::size_t>(g.count), 0);
            for (int k = b; k < g.count; k += batches) out[k] = 1;
            const map_state kept{order, {phase[0], phase[1]}, g, fit};
            const int n = reinsert_markers(data, reps, order, phase, g, fit, out, 0.5, 0, 10);
            if (fit.log10_likelihood < kept.fit.log10_likelihood) restore(kept, order, phase, g, fit);
            else moved += n;
        }
        if (moved <= g.count / 100) break;
    }
}

// Markers too weakly linked to take part in the ordering are offered every slot of the finished
// map in every phase; one whose best place is at least min_lod (log10) more likely than no linkage
// at all goes there. Returns the markers placed.
std::vector<int> place_weak_markers(const marker_scores& data, const std::vector<int>& reps, const std::vector<int>& weak,
                                    std::vector<int>& order, std::vector<homologue_codes>* phase, group_markers& g,
                                    multipoint_fit& fit, double min_lod) {
    std::vector<int> placed;
    if (weak.empty() || g.count < 2) return placed;
    // every phase of every weak marker, as markers of their own
    std::vector<int> of_marker, extra_order;
    std::vector<homologue_codes> extra_phase[2];
    for (std::size_t w = 0; w < weak.size(); ++w) {
        const std::vector<homologue_codes> c1 = phase_candidates(data.p1_dosage[reps[weak[w]]]);
        const std::vector<homologue_codes> c2 = phase_candidates(data.p2_dosage[reps[weak[w]]]);
        for (const homologue_codes& a : c1)
            for (const homologue_codes& b : c2) {
                of_marker.push_back(static_cast<int>(w));
                extra_order.push_back(weak[w]);
                extra_phase[0].push_back(a);
                extra_phase[1].push_back(b);
            }
    }
    const group_markers extra = model_markers(data, reps, extra_order, extra_phase[0], extra_phase[1]);
    const std::vector<std::vector<double>> near = insertion_likelihoods(g, fit, extra, 1.0);
    slot_window first_slot;   // unlinked: the likelihood does not depend on the slot
    first_slot.first.assign(static_cast<std::size_t>(extra.count), 0);
    first_slot.last.assign(static_cast<std::size_t>(extra.count), 0);
    const std::vector<std::vector<double>> unlinked = insertion_likelihoods(g, fit, extra, 1000.0, &first_slot);
    const int M = g.count;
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
    std::vector<int> new_order;
    std::vector<homologue_codes> new_phase[2];
    std::vector<double> position;
    double at = 0.0;
    for (int j = 0; j <= M; ++j) {
        const double step = j > 0 && j < M ? haldane_cm(fit.r[j]) : 1.0;
        for (std::size_t q = 0; q < into[j].size(); ++q) {
            const int x = into[j][q];
            new_order.push_back(extra_order[x]);
            placed.push_back(extra_order[x]);
            for (int p = 0; p < 2; ++p) new_phase[p].push_back(extra_phase[p][x]);
            position.push_back(at + step * (q + 1) / (into[j].size() + 1));
        }
        if (j < M) {
            if (j > 0) at += step;
            new_order.push_back(order[j]);
            for (int p = 0; p < 2; ++p) new_phase[p].push_back(phase[p][j]);
            position.push_back(at + (j == 0 && !into[0].empty() ? 1.0 : 0.0));
        }
    }
    if (placed.empty()) return placed;
    carry_marker_rates(fit, order, new_order);
    order = new_order;
    for (int p = 0; p < 2; ++p) phase[p] = new_phase[p];
    for (std::size_t k = 1; k < position.size(); ++k) position[k] = std::max(position[k], position[k - 1]);
    g = model_markers(data, reps, order, phase[0], phase[1]);
    fit.r = start_fractions(position);
    fit_multipoint(g, fit, false, 60, move_fit_gain);
    return placed;
}


// Positions of the markers `keep` (indices into the fitted map) along the fitted map.
std::vector<double> kept_positions(const multipoint_fit& fit, const std::vector<int>& keep) {
    std::vector<double> x;
    double at = 0.0;
    for (std::size_t j = 0; j < keep.size(); ++j) {
        if (j > 0)
            for (int k = keep[j - 1] + 1; k <= keep[j]; ++k) at += haldane_cm(fit.r[k]);
        x.push_back(at);
    }
    return x;
}

template <class T>
std::vector<T> subset(const std::vector<T>& v, const std::vector<int>& keep) {
    std::vector<T> out;
    for (int k : keep) out.push_back(v[k]);
    return out;
}

// Keeps the markers `keep` (indices, increasing) of the fitted map and fits the map again from the
// fractions composed over the gaps; the phase margins are worked out anew.
void keep_only(const marker_scores& data, const std::vector<int>& reps, const std::vector<int>& keep,
               std::vector<int>& order, std::vector<homologue_codes>* phase, std::vector<double>* lod, group_markers& g,
               multipoint_fit& fit) {
    if (static_cast<int>(keep.size()) == g.count) return;
    const std::vector<double> x = kept_positions(fit, keep);
    if (!fit.marker_rate.empty()) fit.marker_rate = subset(fit.marker_rate, keep);
    order = subset(order, keep);
    for (int p = 0; p < 2; ++p) phase[p] = subset(phase[p], keep);
    g = model_markers(data, reps, order, phase[0], phase[1]);
    fit.r = start_fractions(x);
    fit_multipoint(g, fit);
    for (int p = 0; p < 2; ++p) check_phases(g, fit, p, phase[p], lod[p], 1e9);
}

// Markers that no linkage ties to the bulk of the map: where intervals wider than 40 cM (and ten
// times the median interval) cut the map into pieces, every piece but the largest (a grouping
// may join a piece of another chromosome to a group; its markers may then join the map of their
// own); then, at either end of what is left, a few markers (at most 3, or 2% of the map) cut off
// by an interval wider than 30 cM. Indices, increasing.
std::vector<int> loose_ends(const multipoint_fit& fit) {
    const int M = static_cast<int>(fit.r.size());
    std::vector<int> loose;
    if (M < 6) return loose;
    const std::vector<double> cm = interval_cm(fit);
    const double median = median_interval(cm);
    std::vector<char> out(static_cast<std::size_t>(M), 0);
    // pieces between unbridged intervals: [start, end)
    std::vector<std::pair<int, int>> pieces;
    for (int from = 0; from < M;) {
        int to = from + 1;
        while (to < M && !(cm[to] > std::max(40.0, 10.0 * median))) ++to;
        pieces.push_back({from, to});
        from = to;
    }
    std::size_t largest = 0;
    for (std::size_t p = 1; p < pieces.size(); ++p)
        if (pieces[p].second - pieces[p].first > pieces[largest].second - pieces[largest].first) largest = p;
    for (std::size_t p = 0; p < pieces.size(); ++p)
        if (p != largest)
            for (int k = pieces[p].first; k < pieces[p].second; ++k) out[k] = 1;
    // loose ends of what is left
    std::vector<int> kept;
    for (int k = 0; k < M; ++k)
        if (!out[k]) kept.push_back(k);
    const double wide = std::max(30.0, 10.0 * median);
    const int few = std::max(3, M / 50), K = static_cast<int>(kept.size());
    std::vector<double> gap(static_cast<std::size_t>(K), 0.0);   // cM between kept marker j-1 and j
    for (int j = 1; j < K; ++j)
        for (int k = kept[j - 1] + 1; k <= kept[j]; ++k) gap[j] += cm[k];
    int first = 0, last = K - 1;
    for (int j = 1; j <= few && j < K; ++j)
        if (gap[j] > wide) first = j;
    for (int j = K - 1; j >= K - few && j > first + 1; --j)
        if (gap[j] > wide) last = j - 1;
    for (int j = 0; j < K; ++j)
        if (j < first || j > last) out[kept[j]] = 1;
    for (int k = 0; k < M; ++k)
        if (out[k]) loose.push_back(k);
    return loose;
}


// The finished map's markers with canonical homologue numbers and positions, each followed by
// the markers whose scores repeat its own (copies[k] for marker k).
std::vector<mapped_marker> list_markers(const std::vector<int>& file_number, std::vector<homologue_codes>* phase,
                                        const std::vector<double>* lod, const multipoint_fit& fit,
                                        const std::vector<std::vector<int>>& copies) {
    canonical_homologues(phase[0]);
    canonical_homologues(phase[1]);
    std::vector<mapped_marker> list;
    double at = 0.0;
    for (std::size_t k = 0; k < file_number.size(); ++k) {
        if (k > 0) at += haldane_cm(fit.r[k]);
        mapped_marker mk;
        mk.file_number = file_number[k];
        mk.position = at;
        mk.p1 = phase[0][k];
        mk.p2 = phase[1][k];
        mk.phase_lod[0] = lod[0][k];
        mk.phase_lod[1] = lod[1][k];
        mk.error_rate = fit.marker_error[k];
        list.push_back(mk);
        for (int c : copies[k]) {
            mapped_marker copy = mk;
            copy.file_number = c;
            copy.same_as = mk.file_number;
            list.push_back(copy);
        }
    }
    return list;
}

// The printed distances: the finished map fitted once more with each parent's pairing free to
// change along the group. Orders and phases are found with the pairing fixed (faster, and the
// same wherever the parents pair as bivalents); a parent whose homologues change partners along
// the chromosome would otherwise have every change read as crossovers.
// The fit starts from `start` (its fractions, error rates and chance of a change, if any).
multipoint_fit with_pairing_changes(const group_markers& g, multipoint_fit start) {
    start.pairing_changes = true;
    fit_multipoint(g, start, false, 200, printed_fit_gain);
    return start;
}

// A fit that went wrong numerically never reaches a file.
bool finite_fit(const multipoint_fit& fit) {
    bool finite = std::isfinite(fit.log10_likelihood) && std::isfinite(fit.error_rate);
    for (std::size_t k = 1; k < fit.r.size(); ++k) finite = finite && std::isfinite(fit.r[k]);
    return finite;
}

}  // namespace

// Individuals that fit the map far worse than the family: scores the model takes as wrong above
// `limit` and five times the median rate, or more than three times the median number of
// crossovers (and eight more than it). Such an individual is most likely no child of this cross
// (or its DNA was poor), and its scores would be read as crossovers all along every map; a
// meiosis makes a few crossovers per chromosome, so three times the family's count is no chance.
std::vector<int> badly_scored_individuals(const multipoint_fit& fit, double limit) {
    std::vector<int> bad;
    const double median = median_of(fit.individual_error);
    const double median_switches = median_of(fit.individual_switches);
    for (std::size_t i = 0; i < fit.individual_error.size(); ++i) {
        const bool wrong = fit.individual_error[i] > limit && fit.individual_error[i] > 5.0 * median;
        const double switches = i < fit.individual_switches.size() ? fit.individual_switches[i] : 0.0;
        const bool recombined = switches > 3.0 * median_switches && switches > median_switches + 8.0;
        if (wrong || recombined) bad.push_back(static_cast<int>(i));
    }
    return bad;
}

double map_length(const group_map& g) { return g.markers.empty() ? 0.0 : g.markers.back().position; }

double largest_gap(const group_map& g) {
    double gap = 0.0;
    for (std::size_t k = 1; k < g.markers.size(); ++k) gap = std::max(gap, g.markers[k].position - g.markers[k - 1].position);
    return gap;
}

group_map map_group(const marker_scores& data, int group, const std::vector<int>& members, const map_settings& settings) {
    group_map result;
    result.group = group;
    result.member_count = static_cast<int>(members.size());
    group_screen screen = screen_group(data, members, settings.min_segregation_p);
    std::vector<int> status_of(static_cast<std::size_t>(data.marker_count), -1);
    for (std::size_t k = 0; k < members.size(); ++k) status_of[members[k]] = screen.status[k];
    std::vector<int> reps = screen.representatives;

    auto give_up = [&](int status) {
        for (int m : reps) status_of[m] = status;
        for (std::size_t k = 0; k < members.size(); ++k)
            result.left_out.push_back({members[k], status_of[members[k]] == status_mapped ? status : status_of[members[k]],
                                       screen.same_as[k]});
        return result;
    };
    if (static_cast<int>(reps.size()) < settings.min_markers) return give_up(status_group_too_small);

    // pairs and order
    const kept_markers kept = pair_model_markers(data, reps);
    const pair_table table = build_pair_table(kept);
    group_order ord = order_markers(table);
    for (int v : ord.unlinked) status_of[reps[v]] = status_unlinked;
    if (static_cast<int>(ord.order.size()) < settings.min_markers) return give_up(status_no_information);

    // the family, or after the first attempt the family without its badly scored individuals
    marker_scores masked;
    const marker_scores* source = &data;

    std::vector<int> order = ord.order;
    std::vector<double> position = ord.position;
    std::vector<homologue_codes> phase[2];
    std::vector<double> lod[2];
    multipoint_fit fit;
    group_markers g;
    // Markers that fit badly or whose phase is undecided: their status is set and the others kept.
    auto markers_to_keep = [&]() {
        std::vector<int> keep;
        for (int k = 0; k < g.count; ++k) {
            if (fit.marker_error[k] > settings.max_marker_error) {
                status_of[reps[order[k]]] = status_fits_badly;
                continue;
            }
            if (std::min(lod[0][k], lod[1][k]) < settings.min_phase_lod) {
                status_of[reps[order[k]]] = status_phase_undecided;
                continue;
            }
            keep.push_back(k);
        }
        return keep;
    };
    // Markers cut off at an end of the map by a gap no linkage bridges leave it; false when too
    // few markers are left.
    auto trim_loose_ends = [&]() {
        const std::vector<int> loose = loose_ends(fit);
        if (loose.empty()) return true;
        for (int k : loose) status_of[reps[order[k]]] = status_unlinked;
        std::vector<int> rest;
        for (int k = 0, j = 0; k < g.count; ++k) {
            if (j < static_cast<int>(loose.size()) && loose[j] == k) ++j;
            else rest.push_back(k);
        }
        if (static_cast<int>(rest.size()) < settings.min_markers) return false;
        keep_only(*source, reps, rest, order, phase, lod, g, fit);
        return true;
    };
    // Markers set aside by the ordering and not placed yet.
    auto weakly_linked = [&]() {
        std::vector<int> weak;
        for (int v : ord.unlinked)
            if (status_of[reps[v]] == status_unlinked) weak.push_back(v);
        return weak;
    };
    // The first attempt only has to bring the order near enough for the second to phase it
    // soundly: its fits stop earlier.
    constexpr int first_fit_steps = 60;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // pairwise phases along the order, then the multipoint model
        for (int p = 0; p < 2; ++p) {
            std::vector<int> dosage(static_cast<std::size_t>(table.count));
            for (int v = 0; v < table.count; ++v) dosage[v] = p == 0 ? kept.p1_dosage[v] : kept.p2_dosage[v];
            pairwise_phasing(table, order, dosage, p, phase[p], lod[p]);
        }
        g = model_markers(*source, reps, order, phase[0], phase[1]);
        fit = multipoint_fit{};
        fit.marker_rates = true;
        fit.r = start_fractions(position);
        fit_multipoint(g, fit, false, attempt == 0 ? first_fit_steps : 100);
        renumber_tails(*source, reps, order, phase, g, fit);
        polish(*source, reps, order, phase, lod, g, fit);
        if (attempt == 0) {
            // first the grossly misplaced markers, so that the phases of the second attempt
            // follow a sound order
            replace_far_markers(*source, reps, order, phase, g, fit);
        } else {
            // with phases consistent along the map, stretches and then every marker may move to
            // their best places; again while that pays
            constexpr int cycles = 2;
            for (int cycle = 0; cycle < cycles; ++cycle) {
                const double before = fit.log10_likelihood;
                renumber_tails(*source, reps, order, phase, g, fit);
                replace_loose_markers(*source, reps, order, phase, g, fit);
                if (cycle == 0) unfold_ends(*source, reps, order, phase, g, fit);
                move_blocks(*source, reps, order, phase, g, fit);
                reinsert_every_marker(*source, reps, order, phase, g, fit);
                polish(*source, reps, order, phase, lod, g, fit);
                if (fit.log10_likelihood - before < 5.0) break;
            }
        }
        polish(*source, reps, order, phase, lod, g, fit);
        if (attempt == 1) fit_multipoint(g, fit);
        for (int p = 0; p < 2; ++p) check_phases(g, fit, p, phase[p], lod[p], 1e9);
        // markers that fit badly or whose phase is undecided leave; after the first attempt the
        // rest is phased again, after the second it is fitted again
        std::vector<int> keep = markers_to_keep();
        if (static_cast<int>(keep.size()) < settings.min_markers) return give_up(status_group_too_small);
        if (attempt == 0) {
            // individuals scored far worse than the family leave the map
            result.left_out_individuals = badly_scored_individuals(fit, settings.max_individual_error);
            if (!result.left_out_individuals.empty()) {
                masked = without_individuals(data, result.left_out_individuals);
                source = &masked;
                g = model_markers(*source, reps, order, phase[0], phase[1]);
                fit_multipoint(g, fit, false, 30, move_fit_gain);
            }
            // the weakly linked markers join where this map holds them well, so that the second
            // attempt phases, orders and checks them with the rest
            keep_only(*source, reps, keep, order, phase, lod, g, fit);
            for (int v : place_weak_markers(*source, reps, weakly_linked(), order, phase, g, fit, min_placement_lod))
                status_of[reps[v]] = status_mapped;
            std::vector<int> all(static_cast<std::size_t>(g.count));
            for (int k = 0; k < g.count; ++k) all[k] = k;
            position = kept_positions(fit, all);
        } else {
            keep_only(*source, reps, keep, order, phase, lod, g, fit);
            if (!trim_loose_ends()) return give_up(status_group_too_small);
        }
    }

    // individuals left out whose scores fit the finished map after all come back into it
    if (!result.left_out_individuals.empty()) {
        const std::vector<int> sound = sound_after_all(model_markers(data, reps, order, phase[0], phase[1]), fit,
                                                       result.left_out_individuals, settings.max_individual_error);
        if (!sound.empty()) {
            std::erase_if(result.left_out_individuals,
                          [&](int i) { return std::binary_search(sound.begin(), sound.end(), i); });
            masked = without_individuals(data, result.left_out_individuals);
            source = result.left_out_individuals.empty() ? &data : &masked;
            g = model_markers(*source, reps, order, phase[0], phase[1]);
            fit_multipoint(g, fit, false, 60);
        }
    }

    // weakly linked markers not placed yet, where the finished map holds them well
    const std::vector<int> placed = place_weak_markers(*source, reps, weakly_linked(), order, phase, g, fit, min_placement_lod);
    if (!placed.empty()) {
        for (int v : placed) status_of[reps[v]] = status_mapped;
        polish(*source, reps, order, phase, lod, g, fit);
        fit_multipoint(g, fit);
        for (int p = 0; p < 2; ++p) check_phases(g, fit, p, phase[p], lod[p], 1e9);
        if (!trim_loose_ends()) return give_up(status_group_too_small);
    }

    // a fit that went wrong numerically never reaches a file: the group is reported unmapped
    const multipoint_fit printed = with_pairing_changes(g, fit);
    if (!finite_fit(fit) || !finite_fit(printed)) return give_up(status_no_information);

    // canonical homologue numbers, positions, and the copies placed with their markers
    std::vector<int> file_number;
    std::vector<std::vector<int>> copies(static_cast<std::size_t>(g.count));
    for (int k = 0; k < g.count; ++k) {
        file_number.push_back(reps[order[k]]);
        for (std::size_t j = 0; j < members.size(); ++j)
            if (screen.same_as[j] == file_number[k]) {
                copies[k].push_back(members[j]);
                status_of[members[j]] = status_mapped;
            }
    }
    result.markers = list_markers(file_number, phase, lod, printed, copies);
    for (std::size_t k = 0; k < members.size(); ++k) {
        const int m = members[k];
        if (screen.status[k] == status_identical && status_of[m] != status_mapped)
            result.left_out.push_back({m, status_identical, screen.same_as[k]});
        else if (screen.status[k] != status_identical && status_of[m] != status_mapped)
            result.left_out.push_back({m, status_of[m], -1});
    }
    result.model = g;
    result.model_markers = file_number;
    result.fit = fit;
    result.printed = printed;
    result.mapped = true;
    return result;
}

std::vector<double> linkage_to_map(const marker_scores& family, const group_map& g, const std::vector<int>& candidates) {
    std::vector<double> lod(candidates.size(), -std::numeric_limits<double>::infinity());
    if (!g.mapped || g.model.count < 2 || candidates.empty()) return lod;
    // the scores the map was made from
    const marker_scores masked = g.left_out_individuals.empty() ? marker_scores{} : without_individuals(family, g.left_out_individuals);
    const marker_scores& data = g.left_out_individuals.empty() ? family : masked;
    // every phase of every candidate is a marker of its own; a few thousand at a time, so that
    // the table of slots stays small however many candidates there are
    constexpr std::size_t rows_at_once = 4096;
    std::size_t next = 0;
    while (next < candidates.size()) {
        std::vector<int> of_candidate, index;
        std::vector<homologue_codes> ph[2];
        for (; next < candidates.size() && of_candidate.size() < rows_at_once; ++next) {
            const int m = candidates[next];
            for (const homologue_codes& a : phase_candidates(data.p1_dosage[m]))
                for (const homologue_codes& b : phase_candidates(data.p2_dosage[m])) {
                    of_candidate.push_back(static_cast<int>(next));
                    index.push_back(static_cast<int>(next));
                    ph[0].push_back(a);
                    ph[1].push_back(b);
                }
        }
        const group_markers extra = model_markers(data, candidates, index, ph[0], ph[1]);
        const std::vector<std::vector<double>> near = insertion_likelihoods(g.model, g.fit, extra, 1.0);
        slot_window first_slot;   // unlinked: the likelihood does not depend on the slot
        first_slot.first.assign(static_cast<std::size_t>(extra.count), 0);
        first_slot.last.assign(static_cast<std::size_t>(extra.count), 0);
        const std::vector<std::vector<double>> unlinked = insertion_likelihoods(g.model, g.fit, extra, 1000.0, &first_slot);
        for (int x = 0; x < extra.count; ++x) {
            const double best = *std::max_element(near[x].begin(), near[x].end());
            lod[of_candidate[x]] = std::max(lod[of_candidate[x]], best - unlinked[x][0]);
        }
    }
    return lod;
}

std::vector<int> adopt_markers(const marker_scores& family, group_map& map, const std::vector<int>& candidates) {
    if (!map.mapped || candidates.empty() || map.model.count < 2) return {};
    // the scores the map was made from
    const marker_scores masked = map.left_out_individuals.empty() ? marker_scores{} : without_individuals(family, map.left_out_individuals);
    const marker_scores& data = map.left_out_individuals.empty() ? family : masked;
    // the map's markers and then the candidates, as representatives; the map keeps its order
    std::vector<int> reps = map.model_markers;
    reps.insert(reps.end(), candidates.begin(), candidates.end());
    const int M = map.model.count;
    std::vector<int> order(static_cast<std::size_t>(M)), weak;
    for (int k = 0; k < M; ++k) order[k] = k;
    for (std::size_t c = 0; c < candidates.size(); ++c) weak.push_back(M + static_cast<int>(c));
    std::vector<homologue_codes> phase[2];
    for (int k = 0; k < M; ++k)
        for (int p = 0; p < 2; ++p) {
            homologue_codes h;
            for (int j = 0; j < 4; ++j) h[j] = map.model.phase[k][4 * p + j];
            phase[p].push_back(h);
        }
    group_markers g = map.model;
    multipoint_fit fit = map.fit;
    const std::vector<int> placed = place_weak_markers(data, reps, weak, order, phase, g, fit, min_placement_lod);
    if (placed.empty()) return {};
    std::vector<double> lod[2];
    polish(data, reps, order, phase, lod, g, fit);
    fit_multipoint(g, fit);
    for (int p = 0; p < 2; ++p) check_phases(g, fit, p, phase[p], lod[p], 1e9);
    // the printed fit starts where the map's last one ended, wherever the markers are as they were
    multipoint_fit start = fit;
    start.pairing_change = map.printed.pairing_change;
    if (!map.printed.r.empty())
        for (int k = 1; k < g.count; ++k)
            if (order[k] < M && order[k - 1] + 1 == order[k]) start.r[k] = map.printed.r[order[k]];
    const multipoint_fit printed = with_pairing_changes(g, start);
    if (!finite_fit(fit) || !finite_fit(printed)) return {};
    // the copies stay with their markers
    std::vector<int> file_number;
    std::vector<std::vector<int>> copies(static_cast<std::size_t>(g.count));
    for (int k = 0; k < g.count; ++k) {
        file_number.push_back(reps[order[k]]);
        for (const mapped_marker& m : map.markers)
            if (m.same_as == file_number[k]) copies[k].push_back(m.file_number);
    }
    map.markers = list_markers(file_number, phase, lod, printed, copies);
    map.model = g;
    map.model_markers = file_number;
    map.fit = fit;
    map.printed = printed;
    std::vector<int> joined;
    for (int v : placed) joined.push_back(reps[v]);
    return joined;
}
