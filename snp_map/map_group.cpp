// The map of one group, step by step: screen, pair table, order, pairwise phases, multipoint
// distances, the moves of the local search judged by the multipoint likelihood (map_moves.h),
// multipoint check of every phase, markers that fit badly or hang loose at an end left out; and
// markers of other groups joining a finished map.
#include "map_group.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "map_function.h"
#include "map_moves.h"
#include "marker_order.h"
#include "marker_screening.h"
#include "pair_table.h"

namespace {

// The markers of g with the scores of `individuals` alone, in that order.
group_markers only_individuals(const group_markers& g, const std::vector<int>& individuals) {
    group_markers out;
    out.count = g.count;
    out.individual_count = static_cast<int>(individuals.size());
    out.phase = g.phase;
    out.score.reserve(static_cast<std::size_t>(g.count) * individuals.size());
    const std::size_t n = static_cast<std::size_t>(g.individual_count);
    for (std::size_t m = 0; m < static_cast<std::size_t>(g.count); ++m)
        for (int i : individuals) out.score.push_back(g.score[m * n + static_cast<std::size_t>(i)]);
    return out;
}

// The individuals of `left_out` whose scores the finished map (fitted without them) reads as
// well as the family's: a map still rough when they were judged may have made crossovers of a
// sound individual look like wrong scores. Their error rates are estimated under the map as it
// stands (its fractions and the markers' rates kept) from `full`, the map's markers with every
// individual's scores. With double reduction they are judged under the model that has it (at the
// settings' rates), as the printed distances will read them: an individual with double-reduced
// stretches reads as many crossovers or wrong scores without it.
std::vector<int> sound_after_all(const group_markers& full, const multipoint_fit& fit, const std::vector<int>& left_out,
                                 const map_settings& settings) {
    std::vector<double> rate = fit.individual_error;
    if (left_out.empty() || rate.size() != static_cast<std::size_t>(full.individual_count)) return {};
    for (int i : left_out) rate[i] = fit.error_rate;
    std::vector<double> switches = fit.individual_switches;
    const reduction_rates judged_rates{settings.judged_paired_start, settings.judged_reduced_start};
    const bool reduced = settings.double_reduction;
    // an individual's expectations depend on its own scores alone: only those left out are worked out
    const group_markers judged_scores = only_individuals(full, left_out);
    const std::size_t n = left_out.size();
    std::vector<double> judged_rate(n);
    for (std::size_t k = 0; k < n; ++k) judged_rate[k] = rate[left_out[k]];
    for (int step = 0; step < settings.rejudge_steps; ++step) {
        const expectation x = reduced ? expectation_step(judged_scores, fit.r, judged_rate, nullptr, marker_rates_of(fit), nullptr,
                                                         settings.judged_pairing_change, &judged_rates)
                                      : expectation_step(judged_scores, fit.r, judged_rate, nullptr, marker_rates_of(fit));
        for (std::size_t k = 0; k < n; ++k) {
            const int i = left_out[k];
            judged_rate[k] = std::clamp(x.individual_errors[k] / std::max(1.0, x.individual_scored[k]),
                                        settings.min_rejudged_error, settings.max_rejudged_error);
            rate[i] = judged_rate[k];
            if (static_cast<std::size_t>(i) < switches.size()) switches[i] = x.individual_switches[k];
        }
    }
    multipoint_fit judged = fit;
    judged.individual_error = rate;
    judged.individual_switches = switches;
    const std::vector<int> still = badly_scored_individuals(judged, settings);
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

template <class T>
std::vector<T> subset(const std::vector<T>& v, const std::vector<int>& keep) {
    std::vector<T> out;
    for (int k : keep) out.push_back(v[k]);
    return out;
}

// Keeps the markers `keep` (map positions, increasing) of the fitted map and fits the map again
// from the fractions composed over the gaps; the phase margins are worked out anew.
void keep_only(working_map& map, const std::vector<int>& keep, std::vector<double>* lod, const search_settings& s) {
    if (keep.size() == map.order.size()) return;
    const std::vector<double> x = kept_positions(map.fit, keep);
    if (!map.fit.marker_rate.empty()) map.fit.marker_rate = subset(map.fit.marker_rate, keep);
    map.order = subset(map.order, keep);
    for (int p = 0; p < 2; ++p) map.phase[p] = subset(map.phase[p], keep);
    map.fit.r = start_fractions(x, s);
    refit(map);
    phase_margins(map, lod);
}

// The finished map's markers with canonical homologue numbers and positions, each followed by
// the markers whose scores repeat its own (copies[k] for marker k).
std::vector<mapped_marker> list_markers(const working_map& map, const std::vector<double>* lod, const multipoint_fit& fit,
                                        const std::vector<std::vector<int>>& copies) {
    std::vector<homologue_codes> phase[2] = {map.phase[0], map.phase[1]};
    canonical_homologues(phase[0]);
    canonical_homologues(phase[1]);
    std::vector<mapped_marker> list;
    double at = 0.0;
    for (std::size_t k = 0; k < map.order.size(); ++k) {
        if (k > 0) at += haldane_cm(fit.r[k]);
        mapped_marker mk;
        mk.file_number = map.order[k];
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
// change along the group, and (unless switched off) its gametes free to be double reduced. Orders
// and phases are found with the pairing fixed (faster, and the same wherever the parents pair as
// bivalents); a parent whose homologues change partners along the chromosome would otherwise have
// every change read as crossovers, and a double-reduced stretch read as scoring errors (few
// markers) or as pairs of crossovers (many).
// The fit starts from `start` (its fractions, error rates and chance of a change, if any).
multipoint_fit with_pairing_changes(const group_markers& model, multipoint_fit start, const map_settings& settings) {
    start.pairing_changes = true;
    start.double_reduction = settings.double_reduction;
    start.spread_weight = true;
    fit_multipoint(model, start, false, settings.printed_fit_steps,
                   settings.double_reduction ? settings.reduced_fit_gain : settings.printed_fit_gain);
    return start;
}

// A fit that went wrong numerically never reaches a file.
bool finite_fit(const multipoint_fit& fit) {
    bool finite = std::isfinite(fit.log10_likelihood) && std::isfinite(fit.error_rate);
    for (std::size_t k = 1; k < fit.r.size(); ++k) finite = finite && std::isfinite(fit.r[k]);
    return finite;
}

// The scores a finished map was made from: the family without the individuals it leaves out.
const marker_scores& scores_of_map(const marker_scores& family, const group_map& g, marker_scores& masked) {
    if (g.left_out_individuals.empty()) return family;
    masked = without_individuals(family, g.left_out_individuals);
    return masked;
}

// A finished map as a working map on `data`: its markers with the phases of its model, and its fit.
working_map working_map_of(const group_map& g, const marker_scores& data) {
    working_map map;
    map.family = &data;
    map.order = g.model_markers;
    for (int k = 0; k < g.model.count; ++k)
        for (int p = 0; p < 2; ++p) {
            homologue_codes h;
            for (int j = 0; j < 4; ++j) h[j] = g.model.phase[k][4 * p + j];
            map.phase[p].push_back(h);
        }
    map.fit = g.fit;
    return map;
}

}  // namespace

// Individuals that fit the map far worse than the family: scores the model takes as wrong above
// the limit and five times the median rate, or more than three times the median number of
// crossovers (and eight more than it). Such an individual is most likely no child of this cross
// (or its DNA was poor), and its scores would be read as crossovers all along every map; a
// meiosis makes a few crossovers per chromosome, so three times the family's count is no chance.
std::vector<int> badly_scored_individuals(const multipoint_fit& fit, const map_settings& settings) {
    std::vector<int> bad;
    const double median = median_of(fit.individual_error);
    const double median_switches = median_of(fit.individual_switches);
    for (std::size_t i = 0; i < fit.individual_error.size(); ++i) {
        const bool wrong = fit.individual_error[i] > settings.max_individual_error &&
                           fit.individual_error[i] > settings.error_medians * median;
        const double switches = i < fit.individual_switches.size() ? fit.individual_switches[i] : 0.0;
        const bool recombined =
            switches > settings.switch_medians * median_switches && switches > median_switches + settings.extra_switches;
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
    const search_settings& s = settings.search;
    group_map result;
    result.group = group;
    result.member_count = static_cast<int>(members.size());
    group_screen screen = screen_group(data, members, settings.min_segregation_p);
    std::vector<int> status_of(static_cast<std::size_t>(data.marker_count), -1);
    for (std::size_t k = 0; k < members.size(); ++k) status_of[members[k]] = screen.status[k];
    const std::vector<int> reps = screen.representatives;

    auto give_up = [&](int status) {
        for (int m : reps) status_of[m] = status;
        for (std::size_t k = 0; k < members.size(); ++k)
            result.left_out.push_back({members[k], status_of[members[k]] == status_mapped ? status : status_of[members[k]],
                                       screen.same_as[k]});
        return result;
    };
    if (static_cast<int>(reps.size()) < settings.min_markers_left) return give_up(status_group_too_small);

    // pairs and order
    const kept_markers kept = pair_model_markers(data, reps);
    const pair_table table = build_pair_table(kept);
    const group_order ord = order_markers(table);
    for (int v : ord.unlinked) status_of[reps[v]] = status_unlinked;
    if (static_cast<int>(ord.order.size()) < settings.min_markers_left) return give_up(status_no_information);
    std::map<int, int> table_number;   // of each representative's file number
    for (std::size_t v = 0; v < reps.size(); ++v) table_number[reps[v]] = static_cast<int>(v);

    // the family, or after the first attempt the family without its badly scored individuals
    marker_scores masked;
    working_map map;
    map.family = &data;
    for (int v : ord.order) map.order.push_back(reps[v]);
    std::vector<double> position = ord.position;
    std::vector<double> lod[2];
    // Markers that fit badly or whose phase is undecided: their status is set and the others kept.
    auto markers_to_keep = [&]() {
        std::vector<int> keep;
        for (int k = 0; k < static_cast<int>(map.order.size()); ++k) {
            if (map.fit.marker_error[k] > settings.max_marker_error) {
                status_of[map.order[k]] = status_fits_badly;
                continue;
            }
            if (std::min(lod[0][k], lod[1][k]) < settings.min_phase_lod) {
                status_of[map.order[k]] = status_phase_undecided;
                continue;
            }
            keep.push_back(k);
        }
        return keep;
    };
    // The markers `out` (map positions, increasing) leave the map with `status`; false when too
    // few markers are left.
    auto leave_map = [&](const std::vector<int>& out, int status) {
        if (out.empty()) return true;
        for (int k : out) status_of[map.order[k]] = status;
        std::vector<int> rest;
        for (int k = 0, j = 0; k < static_cast<int>(map.order.size()); ++k) {
            if (j < static_cast<int>(out.size()) && out[j] == k) ++j;
            else rest.push_back(k);
        }
        if (static_cast<int>(rest.size()) < settings.min_markers_left) return false;
        keep_only(map, rest, lod, s);
        return true;
    };
    // Markers cut off at an end of the map by a gap no linkage bridges leave it; false when too
    // few markers are left.
    auto trim_loose_ends = [&]() { return leave_map(loose_ends(map, s), status_unlinked); };
    // Markers set aside by the ordering and not placed yet (file numbers).
    auto weakly_linked = [&]() {
        std::vector<int> weak;
        for (int v : ord.unlinked)
            if (status_of[reps[v]] == status_unlinked) weak.push_back(reps[v]);
        return weak;
    };
    // An order laid down: pairwise phases along it, the multipoint model seeded from `at`, then
    // the homologues renumbered where the phases part and neighbours exchanged.
    auto lay_down_order = [&](working_map& laid, const std::vector<double>& at, int fit_steps) {
        std::vector<int> table_order;
        for (int m : laid.order) table_order.push_back(table_number[m]);
        for (int p = 0; p < 2; ++p) {
            std::vector<int> dosage(static_cast<std::size_t>(table.count));
            for (int v = 0; v < table.count; ++v) dosage[v] = p == 0 ? kept.p1_dosage[v] : kept.p2_dosage[v];
            std::vector<double> margins;
            pairwise_phasing(table, table_order, dosage, p, laid.phase[p], margins);
        }
        laid.fit = multipoint_fit{};
        laid.fit.marker_rates = true;
        laid.fit.r = start_fractions(at, s);
        refit(laid, false, fit_steps);
        renumber_tails(laid, s);
        polish(laid, s);
    };
    // With phases consistent along the map, stretches and then every marker may move to their
    // best places; again while that pays.
    auto search_cycles = [&](working_map& m) {
        for (int cycle = 0; cycle < settings.cycles; ++cycle) {
            const double before = m.fit.log10_likelihood;
            renumber_tails(m, s);
            if (cycle == 0) replace_far_markers(m, s, true);
            replace_loose_markers(m, s);
            if (cycle == 0) unfold_ends(m, s);
            move_blocks(m, s);
            reinsert_every_marker(m, s);
            polish(m, s);
            if (m.fit.log10_likelihood - before < settings.min_cycle_gain) break;
        }
    };
    // The first attempt's order was found with every marker and individual in, and the moves of
    // a local search seldom undo a stretch laid down wrongly then (an end folded onto the rest).
    // With both_orders the markers it kept are also ordered afresh from their pairs and searched
    // the same way, and the map of higher likelihood on the markers both hold is kept. A marker
    // the fresh order set aside joins it where it holds the marker well; one it still lacks
    // leaves the map if the fresh map is kept.
    auto other_order = [&](working_map& continued) {
        std::vector<int> members;
        for (int m : continued.order) members.push_back(table_number[m]);
        const group_order again = order_markers(pair_subtable(table, members));
        if (static_cast<double>(again.order.size()) < settings.min_fresh_share * static_cast<double>(members.size())) return;
        working_map fresh = empty_like(continued);
        for (int v : again.order) fresh.order.push_back(continued.order[v]);
        lay_down_order(fresh, again.position, settings.second_fit_steps);
        search_cycles(fresh);
        std::vector<int> aside;
        for (int v : again.unlinked) aside.push_back(continued.order[v]);
        if (!aside.empty()) place_weak_markers(fresh, aside, settings.min_placement_lod, s);
        polish(fresh, s);
        refit(fresh);
        std::vector<char> in_fresh(static_cast<std::size_t>(data.marker_count), 0);
        for (int m : fresh.order) in_fresh[m] = 1;
        std::vector<int> common;
        for (int k = 0; k < static_cast<int>(continued.order.size()); ++k)
            if (in_fresh[continued.order[k]]) common.push_back(k);
        double continued_l = continued.fit.log10_likelihood;
        if (common.size() < continued.order.size()) {
            working_map judged = continued;
            std::vector<double> margins[2];
            keep_only(judged, common, margins, s);
            continued_l = judged.fit.log10_likelihood;
        }
        if (!(fresh.fit.log10_likelihood > continued_l + settings.min_fresh_gain)) return;
        for (int m : continued.order)
            if (!in_fresh[m]) status_of[m] = status_unlinked;
        continued = std::move(fresh);
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        lay_down_order(map, position, attempt == 0 ? settings.first_fit_steps : settings.second_fit_steps);
        if (attempt == 0) {
            // first the grossly misplaced markers, so that the phases of the second attempt
            // follow a sound order
            replace_far_markers(map, s);
        } else {
            search_cycles(map);
        }
        polish(map, s);
        if (attempt == 1) refit(map);
        if (attempt == 1 && settings.both_orders) other_order(map);
        phase_margins(map, lod);
        // markers that fit badly or whose phase is undecided leave; after the first attempt the
        // rest is phased again, after the second it is fitted again
        const std::vector<int> keep = markers_to_keep();
        if (static_cast<int>(keep.size()) < settings.min_markers_left) return give_up(status_group_too_small);
        if (attempt == 0) {
            // individuals scored far worse than the family leave the map
            result.left_out_individuals = badly_scored_individuals(map.fit, settings);
            if (!result.left_out_individuals.empty()) {
                masked = without_individuals(data, result.left_out_individuals);
                map.family = &masked;
                refit(map, false, settings.masked_fit_steps, s.move_fit_gain);
            }
            // the weakly linked markers join where this map holds them well, so that the second
            // attempt phases, orders and checks them with the rest
            keep_only(map, keep, lod, s);
            for (int m : place_weak_markers(map, weakly_linked(), settings.min_placement_lod, s)) status_of[m] = status_mapped;
            std::vector<int> all(map.order.size());
            for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
            position = kept_positions(map.fit, all);
        } else {
            keep_only(map, keep, lod, s);
            if (!trim_loose_ends()) return give_up(status_group_too_small);
        }
    }

    // individuals left out whose scores fit the finished map after all come back into it
    if (!result.left_out_individuals.empty()) {
        working_map full = map;
        full.family = &data;
        const std::vector<int> sound = sound_after_all(model_input(full), map.fit, result.left_out_individuals, settings);
        if (!sound.empty()) {
            std::erase_if(result.left_out_individuals,
                          [&](int i) { return std::binary_search(sound.begin(), sound.end(), i); });
            masked = without_individuals(data, result.left_out_individuals);
            map.family = result.left_out_individuals.empty() ? &data : &masked;
            refit(map, false, settings.rejoined_fit_steps);
        }
    }

    // weakly linked markers not placed yet, where the finished map holds them well
    const std::vector<int> placed = place_weak_markers(map, weakly_linked(), settings.min_placement_lod, s);
    if (!placed.empty()) {
        for (int m : placed) status_of[m] = status_mapped;
        polish(map, s);
        refit(map);
        phase_margins(map, lod);
        if (!trim_loose_ends()) return give_up(status_group_too_small);
    }

    // end markers held much farther out than their pairs allow leave the map: judged at the
    // search's distances, then at the printed ones, which may hold an end marker farther out
    auto weak_ends_at = [&](const multipoint_fit& fit) {
        std::vector<int> table_index;
        for (int m : map.order) table_index.push_back(table_number[m]);
        return weakly_attached_ends(fit, table, table_index, s.weak_end);
    };
    if (!leave_map(weak_ends_at(map.fit), status_weak_end)) return give_up(status_group_too_small);
    group_markers model = model_input(map);
    multipoint_fit printed = with_pairing_changes(model, map.fit, settings);
    const std::vector<int> weak_as_printed = weak_ends_at(printed);
    if (!weak_as_printed.empty()) {
        if (!leave_map(weak_as_printed, status_weak_end)) return give_up(status_group_too_small);
        model = model_input(map);
        printed = with_pairing_changes(model, map.fit, settings);
    }

    // a fit that went wrong numerically never reaches a file: the group is reported unmapped
    if (!finite_fit(map.fit) || !finite_fit(printed)) return give_up(status_no_information);

    // canonical homologue numbers, positions, and the copies placed with their markers
    std::vector<std::vector<int>> copies(map.order.size());
    for (std::size_t k = 0; k < map.order.size(); ++k)
        for (std::size_t j = 0; j < members.size(); ++j)
            if (screen.same_as[j] == map.order[k]) {
                copies[k].push_back(members[j]);
                status_of[members[j]] = status_mapped;
            }
    result.markers = list_markers(map, lod, printed, copies);
    for (std::size_t k = 0; k < members.size(); ++k) {
        const int m = members[k];
        if (screen.status[k] == status_identical && status_of[m] != status_mapped)
            result.left_out.push_back({m, status_identical, screen.same_as[k]});
        else if (screen.status[k] != status_identical && status_of[m] != status_mapped)
            result.left_out.push_back({m, status_of[m], -1});
    }
    result.model = model;
    result.model_markers = map.order;
    result.fit = map.fit;
    result.printed = printed;
    result.mapped = true;
    return result;
}

std::vector<double> linkage_to_map(const marker_scores& family, const group_map& g, const std::vector<int>& candidates,
                                   const map_settings& settings) {
    const search_settings& s = settings.search;
    std::vector<double> lod(candidates.size(), -std::numeric_limits<double>::infinity());
    if (!g.mapped || g.model.count < 2 || candidates.empty()) return lod;
    marker_scores masked;
    const marker_scores& data = scores_of_map(family, g, masked);
    // every phase of every candidate is a marker of its own; a few thousand at a time, so that
    // the table of slots stays small however many candidates there are
    const std::size_t rows_at_once = static_cast<std::size_t>(settings.rows_at_once);
    std::size_t next = 0;
    while (next < candidates.size()) {
        std::vector<int> of_candidate;
        working_map rows;
        rows.family = &data;
        for (; next < candidates.size() && of_candidate.size() < rows_at_once; ++next) {
            const int m = candidates[next];
            for (const homologue_codes& a : phase_candidates(data.p1_dosage[m]))
                for (const homologue_codes& b : phase_candidates(data.p2_dosage[m])) {
                    of_candidate.push_back(static_cast<int>(next));
                    rows.order.push_back(m);
                    rows.phase[0].push_back(a);
                    rows.phase[1].push_back(b);
                }
        }
        const group_markers extra = model_input(rows);
        const std::vector<std::vector<double>> near = insertion_likelihoods(g.model, g.fit, extra, s.end_cm);
        slot_window first_slot;   // unlinked: the likelihood does not depend on the slot
        first_slot.first.assign(static_cast<std::size_t>(extra.count), 0);
        first_slot.last.assign(static_cast<std::size_t>(extra.count), 0);
        const std::vector<std::vector<double>> unlinked = insertion_likelihoods(g.model, g.fit, extra, s.unlinked_cm, &first_slot);
        for (int x = 0; x < extra.count; ++x) {
            const double best = *std::max_element(near[x].begin(), near[x].end());
            lod[of_candidate[x]] = std::max(lod[of_candidate[x]], best - unlinked[x][0]);
        }
    }
    return lod;
}

std::vector<int> adopt_markers(const marker_scores& family, group_map& g, const std::vector<int>& candidates,
                               const map_settings& settings) {
    const search_settings& s = settings.search;
    if (!g.mapped || candidates.empty() || g.model.count < 2) return {};
    marker_scores masked;
    const marker_scores& data = scores_of_map(family, g, masked);
    // the map's markers keep their order; the candidates join where it holds them well
    working_map map = working_map_of(g, data);
    const std::vector<int> placed = place_weak_markers(map, candidates, settings.min_placement_lod, s);
    if (placed.empty()) return {};
    std::vector<double> lod[2];
    polish(map, s);
    refit(map);
    phase_margins(map, lod);
    // the printed fit starts where the map's last one ended, wherever the markers are as they were
    std::map<int, int> was_at;   // position in the map before, by file number
    for (std::size_t k = 0; k < g.model_markers.size(); ++k) was_at[g.model_markers[k]] = static_cast<int>(k);
    multipoint_fit start = map.fit;
    start.pairing_change = g.printed.pairing_change;
    start.paired_start = g.printed.paired_start;
    start.reduced_start = g.printed.reduced_start;
    if (!g.printed.r.empty())
        for (std::size_t k = 1; k < map.order.size(); ++k) {
            const auto here = was_at.find(map.order[k]), before = was_at.find(map.order[k - 1]);
            if (here != was_at.end() && before != was_at.end() && before->second + 1 == here->second)
                start.r[k] = g.printed.r[here->second];
        }
    const group_markers model = model_input(map);
    const multipoint_fit printed = with_pairing_changes(model, start, settings);
    if (!finite_fit(map.fit) || !finite_fit(printed)) return {};
    // the copies stay with their markers
    std::vector<std::vector<int>> copies(map.order.size());
    for (std::size_t k = 0; k < map.order.size(); ++k)
        for (const mapped_marker& m : g.markers)
            if (m.same_as == map.order[k]) copies[k].push_back(m.file_number);
    g.markers = list_markers(map, lod, printed, copies);
    g.model = model;
    g.model_markers = map.order;
    g.fit = map.fit;
    g.printed = printed;
    return placed;
}
