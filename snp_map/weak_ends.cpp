// Markers at either end of a map that the map places much farther from the rest than their pairs
// allow. A marker whose scores fit nowhere well (a wrong dosage call, a paralogue) can go to an
// end, where one long interval costs the map little: the map then grows by that interval, though
// the pairs hold the marker close to the markers it is linked to. The few markers hanging beyond
// a wide interval at an end are judged, each by its pairs with its best-linked markers of the
// rest: a pair of recombination fraction r0 and LOD L is read as n = L / g(r0) fully informative
// meioses (g(r) = log10 2 + r log10 r + (1 - r) log10 (1 - r), the LOD per meiosis), whose log10
// likelihood at the fraction r the map puts between them is lower by
// n (r0 log10 (r0 / r) + (1 - r0) log10 ((1 - r0) / (1 - r))).
#include <algorithm>
#include <cmath>

#include "map_function.h"
#include "map_moves.h"

namespace {

// x log10 (x / y), 0 when x is 0.
double term(double x, double y) { return x > 0.0 ? x * std::log10(x / y) : 0.0; }

}  // namespace

double pair_likelihood_drop(double r0, double lod, double r) {
    r0 = std::clamp(r0, 1e-6, 0.5);
    r = std::clamp(r, 1e-6, 0.5);
    const double per_meiosis = std::log10(2.0) + term(r0, 1.0) + term(1.0 - r0, 1.0);
    if (per_meiosis <= 0.0 || lod <= 0.0 || r <= r0) return 0.0;
    return lod / per_meiosis * (term(r0, r) + term(1.0 - r0, 1.0 - r));
}

std::vector<int> weakly_attached_ends(const multipoint_fit& fit, const pair_table& table, const std::vector<int>& table_index,
                                      const search_settings::weak_end_settings& how) {
    const int M = static_cast<int>(fit.r.size());
    std::vector<int> weak;
    if (M < how.min_markers || static_cast<int>(table_index.size()) != M) return weak;
    const std::vector<double> cm = interval_cm(fit);
    std::vector<double> at(static_cast<std::size_t>(M), 0.0);   // cM along the map
    for (int k = 1; k < M; ++k) at[k] = at[k - 1] + cm[k];
    const int few = std::max(how.few, M / how.share);
    // the median drop of marker e's pairs with its best-linked markers among map positions
    // core_from .. core_to-1
    auto drop_of = [&](int e, int core_from, int core_to) {
        std::vector<std::pair<const pair_link*, int>> partners;   // (pair, map position)
        for (int c = core_from; c < core_to; ++c) {
            const pair_link& l = link_of(table, table_index[e], table_index[c]);
            if (l.lod >= how.min_lod) partners.push_back({&l, c});
        }
        if (static_cast<int>(partners.size()) < how.partners) return 0.0;
        std::partial_sort(partners.begin(), partners.begin() + how.partners, partners.end(),
                          [](const auto& a, const auto& b) { return a.first->lod > b.first->lod; });
        std::vector<double> drops;
        for (int q = 0; q < how.partners; ++q) {
            const auto [l, c] = partners[q];
            drops.push_back(pair_likelihood_drop(l->r, l->lod, haldane_recombination(std::fabs(at[e] - at[c]))));
        }
        std::nth_element(drops.begin(), drops.begin() + drops.size() / 2, drops.end());
        return drops[drops.size() / 2];
    };
    // An end stretch: the markers beyond the innermost wide interval among the `few` end
    // intervals (none without one). Its markers are judged from the outermost inwards while
    // they are held too far out, against the markers of the rest.
    const double wide = wide_width(cm, how.wide);
    int front = 0, back = M;   // the rest: [front, back)
    for (int k = 1; k <= few && k < M; ++k)
        if (cm[k] > wide) front = k;
    for (int k = M - 1; k >= M - few && k > front; --k)
        if (cm[k] > wide) back = k;
    for (int k = 0; k < front && drop_of(k, front, M) > how.max_drop; ++k) weak.push_back(k);
    for (int k = M - 1; k >= back && drop_of(k, 0, back) > how.max_drop; --k) weak.push_back(k);
    std::sort(weak.begin(), weak.end());
    return weak;
}
