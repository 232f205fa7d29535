// The map of one group, step by step: screen, pair table, order, pairwise phases, multipoint
// distances, multipoint check of every phase, markers that fit badly left out.
#include "map_group.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "marker_order.h"
#include "marker_screening.h"
#include "multipoint_model.h"
#include "pair_table.h"
#include "qtl_genotype_tables.h"

namespace {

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

// Multipoint margins of every marker's phase in parent p; switches a marker whose best other
// phase is better by more than `switch_above`. Returns the number of markers switched.
int check_phases(const group_markers& g, const multipoint_fit& fit, int p, std::vector<homologue_codes>& phase,
                 std::vector<double>& lod, double switch_above) {
    const int M = g.count;
    std::vector<std::vector<std::array<int, 4>>> cands(static_cast<std::size_t>(M));
    for (int m = 0; m < M; ++m) {
        int d = 0;
        for (int h = 0; h < 4; ++h) d += phase[m][h] == 2;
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

}  // namespace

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
    for (int v : ord.unlinked) status_of[reps[v]] = status_no_information;
    if (static_cast<int>(ord.order.size()) < settings.min_markers) return give_up(status_no_information);

    std::vector<int> order = ord.order;
    std::vector<double> position = ord.position;
    std::vector<homologue_codes> phase[2];
    std::vector<double> lod[2];
    multipoint_fit fit;
    group_markers g;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // pairwise phases along the order, then the multipoint model
        for (int p = 0; p < 2; ++p) {
            std::vector<int> dosage(static_cast<std::size_t>(table.count));
            for (int v = 0; v < table.count; ++v) dosage[v] = p == 0 ? kept.p1_dosage[v] : kept.p2_dosage[v];
            pairwise_phasing(table, order, dosage, p, phase[p], lod[p]);
        }
        g = model_markers(data, reps, order, phase[0], phase[1]);
        fit = multipoint_fit{};
        fit.r = start_fractions(position);
        fit_multipoint(g, fit);
        for (int round = 0; round < 8; ++round) {
            int changed = 0;
            // neighbours whose exchange the multipoint model prefers change places (not two
            // overlapping exchanges at once)
            const std::vector<double> swap_gain = swap_likelihoods(g, fit);
            for (int k = 0; k + 1 < g.count; ++k) {
                if (swap_gain[k] <= 0.3) continue;
                if (k + 2 < g.count && swap_gain[k + 1] > swap_gain[k]) continue;
                std::swap(order[k], order[k + 1]);
                for (int p = 0; p < 2; ++p) std::swap(phase[p][k], phase[p][k + 1]);
                ++changed;
                ++k;
            }
            if (round < 3)
                for (int p = 0; p < 2; ++p) {
                    if (changed) break;
                    changed += check_phases(g, fit, p, phase[p], lod[p], 0.0);
                }
            if (changed == 0) break;
            g = model_markers(data, reps, order, phase[0], phase[1]);
            fit_multipoint(g, fit);
        }
        for (int p = 0; p < 2; ++p) check_phases(g, fit, p, phase[p], lod[p], 1e9);
        // markers that fit badly or whose phase is undecided leave, and the rest is fitted again
        // (twice at most: the third fit is final)
        if (attempt == 2) break;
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
        if (static_cast<int>(keep.size()) == g.count) break;
        if (static_cast<int>(keep.size()) < settings.min_markers) return give_up(status_group_too_small);
        std::vector<int> o2;
        std::vector<double> x2;
        double acc = 0.0;
        for (std::size_t j = 0; j < keep.size(); ++j) {
            if (j > 0)
                for (int k = keep[j - 1] + 1; k <= keep[j]; ++k) acc += haldane_cm(fit.r[k]);
            o2.push_back(order[keep[j]]);
            x2.push_back(acc);
        }
        order = o2;
        position = x2;
    }

    // canonical homologue numbers, positions, and the copies placed with their markers
    canonical_homologues(phase[0]);
    canonical_homologues(phase[1]);
    double at = 0.0;
    std::vector<int> rep_slot(static_cast<std::size_t>(data.marker_count), -1);
    for (int k = 0; k < g.count; ++k) {
        if (k > 0) at += haldane_cm(fit.r[k]);
        mapped_marker mk;
        mk.file_number = reps[order[k]];
        mk.position = at;
        mk.p1 = phase[0][k];
        mk.p2 = phase[1][k];
        mk.phase_lod[0] = lod[0][k];
        mk.phase_lod[1] = lod[1][k];
        mk.error_rate = fit.marker_error[k];
        rep_slot[mk.file_number] = static_cast<int>(result.markers.size());
        result.markers.push_back(mk);
        for (std::size_t j = 0; j < members.size(); ++j)
            if (screen.same_as[j] == mk.file_number) {
                mapped_marker copy = mk;
                copy.file_number = members[j];
                copy.same_as = mk.file_number;
                result.markers.push_back(copy);
                status_of[members[j]] = status_mapped;
            }
    }
    for (std::size_t k = 0; k < members.size(); ++k) {
        const int m = members[k];
        if (screen.status[k] == status_identical && status_of[m] != status_mapped)
            result.left_out.push_back({m, status_identical, screen.same_as[k]});
        else if (screen.status[k] != status_identical && (status_of[m] != status_mapped || rep_slot[m] < 0) &&
                 status_of[m] != status_mapped)
            result.left_out.push_back({m, status_of[m], -1});
    }
    result.log10_likelihood = fit.log10_likelihood;
    result.error_rate = fit.error_rate;
    result.em_steps = fit.iterations;
    result.mapped = true;
    return result;
}
