// The working map's model input, and the reckonings along a fitted map that the moves share.
#include "working_map.h"

#include <algorithm>
#include <array>
#include <map>

#include "map_function.h"

// The map's phases and scores are laid out by map position. Each phase row holds parent 0's four
// homologue codes and then parent 1's four. The score of position k and individual i sits at k*n +
// i, so the table follows map order and not file order.
group_markers model_input(const working_map& map) {
    const marker_scores& data = *map.family;
    group_markers g;
    g.count = static_cast<int>(map.order.size());
    g.individual_count = data.individual_count;
    const std::size_t n = static_cast<std::size_t>(data.individual_count);
    g.score.resize(map.order.size() * n);
    g.phase.reserve(map.order.size());
    for (std::size_t k = 0; k < map.order.size(); ++k) {
        std::array<int, 8> ph{};
        for (int h = 0; h < 4; ++h) {
            ph[h] = map.phase[0][k][h];
            ph[4 + h] = map.phase[1][k][h];
        }
        g.phase.push_back(ph);
        // The family's scores are stored marker by marker, so file number order[k] starts its row
        // at order[k]*n; for example, marker 7 starts at scores[7*n].
        const int* s = &data.scores[static_cast<std::size_t>(map.order[k]) * n];
        for (std::size_t i = 0; i < n; ++i) {
            const int v = s[i];
            // Any score outside 0 to 4 becomes 9, so both -1 and 5 reach the model as 9.
            g.score[k * n + i] = static_cast<std::uint8_t>(v >= 0 && v <= 4 ? v : 9);
        }
    }
    return g;
}

void refit(working_map& map, bool fixed_error, int max_steps, double flat_gain) {
    // The model input is rebuilt on every call, so changes to order or phase since the last fit
    // are always seen.
    fit_multipoint(model_input(map), map.fit, fixed_error, max_steps, flat_gain);
}

working_map empty_like(const working_map& map) {
    // Only the family pointer is copied. Order, phases and fit start empty, ready for
    // append_marker.
    working_map empty;
    empty.family = map.family;
    return empty;
}

void append_marker(working_map& to, const working_map& from, int k) {
    to.order.push_back(from.order[k]);
    // Only order and phases grow; to.fit is left alone, so its r no longer matches the markers
    // until lay_down or a refit.
    for (int p = 0; p < 2; ++p) to.phase[p].push_back(from.phase[p][k]);
}

void lay_down(working_map& map, const working_map& laid, const std::vector<double>& position, const search_settings& s) {
    // This runs before order is overwritten, because it matches the old rates by the old file
    // numbers.
    carry_marker_rates(map.fit, map.order, laid.order);
    map.order = laid.order;
    for (int p = 0; p < 2; ++p) map.phase[p] = laid.phase[p];
    // The old fractions are replaced outright, so r has one entry per laid marker; the fit's other
    // values stay as they were.
    map.fit.r = start_fractions(position, s);
}

std::vector<double> start_fractions(const std::vector<double>& position, const search_settings& s) {
    // r[0] stays 0 and an empty position list gives an empty r. For positions 0 and 10 cM,
    // Haldane's function gives about 0.091 for r[1], which is then clamped to [min_seed_r,
    // max_seed_r].
    std::vector<double> r(position.size(), 0.0);
    for (std::size_t k = 1; k < position.size(); ++k)
        r[k] = std::clamp(haldane_recombination(position[k] - position[k - 1]), s.min_seed_r, s.max_seed_r);
    return r;
}

std::vector<double> interval_cm(const multipoint_fit& fit) {
    std::vector<double> cm(fit.r.size(), 0.0);
    for (std::size_t k = 1; k < fit.r.size(); ++k) cm[k] = haldane_cm(fit.r[k]);
    return cm;
}

// The list is taken by value so the sort leaves the caller's list alone. {3,1,2,4} sorts to
// 1,2,3,4, and index 2 gives 3.
double median_of(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// cm[0] is skipped because it is not an interval; with a single entry the range is empty and the
// result is 0.
double median_interval(const std::vector<double>& cm) { return median_of(std::vector<double>(cm.begin() + 1, cm.end())); }

std::vector<int> runs_at_one_place(const working_map& map, double crossovers) {
    // For crossovers 1 and 100 individuals the cut is 1/400 = 0.0025. The max with 1 keeps the
    // divisor positive for a family with no individuals.
    const double at_one_place = crossovers / (4.0 * std::max(1, map.family->individual_count));
    std::vector<int> run(map.order.size(), 0);
    // The run number rises at each interval at or above the cut; r = {0, 0.001, 0.01, 0} gives
    // runs 0, 0, 1, 1.
    for (std::size_t k = 1; k < run.size(); ++k) run[k] = run[k - 1] + (map.fit.r[k] >= at_one_place ? 1 : 0);
    return run;
}

double wide_width(const std::vector<double>& cm, const search_settings::wide_interval& wide) {
    // For a floor of 5, medians 3 and a median interval of 2 cM, the width is max(5, 6) = 6.
    return std::max(wide.floor_cm, wide.medians * median_interval(cm));
}

std::vector<int> widest_intervals(const std::vector<double>& cm, double wide, std::size_t most, int first, int end) {
    std::vector<int> k_of;
    for (int k = first; k < end; ++k)
        if (cm[k] > wide) k_of.push_back(k);
    // Equal widths are ordered by the lower index first, so the result is the same on every run.
    std::sort(k_of.begin(), k_of.end(), [&](int a, int b) { return cm[a] > cm[b] || (cm[a] == cm[b] && a < b); });
    if (k_of.size() > most) k_of.resize(most);
    return k_of;
}

void carry_marker_rates(multipoint_fit& fit, const std::vector<int>& before, const std::vector<int>& after) {
    // Rates that do not line up with `before` cannot be matched by file number, so none are kept.
    if (fit.marker_rate.size() != before.size()) {
        fit.marker_rate.clear();
        return;
    }
    std::map<int, double> rate_of;
    // If a file number appears twice, its later rate is the one stored.
    for (std::size_t k = 0; k < before.size(); ++k) rate_of[before[k]] = fit.marker_rate[k];
    // The mean comes from the old rates and is taken before they are replaced.
    const double mean = mean_marker_rate(fit);
    std::vector<double> rate;
    for (int v : after) {
        const auto it = rate_of.find(v);
        rate.push_back(it == rate_of.end() ? mean : it->second);
    }
    fit.marker_rate = std::move(rate);
}

std::vector<double> kept_positions(const multipoint_fit& fit, const std::vector<int>& keep) {
    std::vector<double> x;
    double at = 0.0;
    // Positions start at 0 for the first kept marker. Each step adds every interval up to the next
    // kept marker, so the cM of dropped markers is folded in. With keep {0,2,3} and intervals 2,
    // 3, 1 cM this gives 0, 5, 6.
    for (std::size_t j = 0; j < keep.size(); ++j) {
        if (j > 0)
            for (int k = keep[j - 1] + 1; k <= keep[j]; ++k) at += haldane_cm(fit.r[k]);
        x.push_back(at);
    }
    return x;
}
