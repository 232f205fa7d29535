// Markers that no linkage ties to the bulk of the map: where intervals wider than the unbridged
// width (40 cM and ten times the median interval) cut the map into pieces, every piece but the
// largest (a grouping may join a piece of another chromosome to a group; its markers may then
// join the map of their own); then, at either end of what is left, a few markers (at most 3, or
// 2% of the map) cut off by an interval wider than the loose width (30 cM and ten medians).
#include <algorithm>
#include <utility>

#include "map_moves.h"

std::vector<int> loose_ends(const working_map& map, const search_settings& s) {
    const search_settings::end_settings& how = s.ends;
    const multipoint_fit& fit = map.fit;
    const int M = static_cast<int>(fit.r.size());
    std::vector<int> loose;
    if (M < how.min_markers) return loose;
    const std::vector<double> cm = interval_cm(fit);
    std::vector<char> out(static_cast<std::size_t>(M), 0);
    // pieces between unbridged intervals: [start, end)
    const double unbridged = wide_width(cm, how.unbridged);
    std::vector<std::pair<int, int>> pieces;
    for (int from = 0; from < M;) {
        int to = from + 1;
        while (to < M && !(cm[to] > unbridged)) ++to;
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
    const double wide = wide_width(cm, how.loose);
    const int few = std::max(how.few, M / how.share), K = static_cast<int>(kept.size());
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
