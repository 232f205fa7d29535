// Ordering of a linkage group: shortest-path coordinates between the two ends of the graph of
// well-linked pairs, then stress majorization in one dimension.
#include "marker_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>

namespace {

// A marker must be linked to two others of its group at least this well (and at least a quarter
// as well as the median marker) to be ordered.
constexpr double min_second_lod = 4.0;

struct edge {
    int to;
    double length;
};

// Graph of each marker's `neighbours` most strongly linked partners (by LOD) among the pairs linked
// at least as given, as adjacency lists. Keeping only the strongest partners keeps the few pairs
// whose LOD is high by chance (the best of several configurations) from short-cutting the map.
std::vector<std::vector<edge>> linkage_graph(const pair_table& t, const std::vector<int>& members, double min_lod,
                                             double max_r, int neighbours, bool mutual) {
    const int n = static_cast<int>(members.size());
    std::vector<std::vector<char>> chosen(static_cast<std::size_t>(n), std::vector<char>(static_cast<std::size_t>(n), 0));
    std::vector<std::pair<float, int>> partners;
    for (int i = 0; i < n; ++i) {
        partners.clear();
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const pair_link& l = link_of(t, members[i], members[j]);
            if (l.lod >= min_lod && l.r <= max_r) partners.push_back({-l.lod, j});
        }
        const std::size_t keep = std::min<std::size_t>(partners.size(), static_cast<std::size_t>(neighbours));
        std::partial_sort(partners.begin(), partners.begin() + static_cast<long>(keep), partners.end());
        for (std::size_t k = 0; k < keep; ++k) chosen[i][partners[k].second] = 1;
    }
    // mutual partners only: a pair linked by chance is rarely among the strongest of both markers,
    // and one such edge between the two ends of a chromosome would close it into a ring
    std::vector<std::vector<edge>> g(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (mutual ? chosen[i][j] && chosen[j][i] : chosen[i][j] || chosen[j][i])
                g[i].push_back({j, haldane_cm(link_of(t, members[i], members[j]).r)});
    return g;
}

std::vector<double> shortest_paths(const std::vector<std::vector<edge>>& g, int from) {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> dist(g.size(), inf);
    using item = std::pair<double, int>;
    std::priority_queue<item, std::vector<item>, std::greater<item>> queue;
    dist[from] = 0.0;
    queue.push({0.0, from});
    while (!queue.empty()) {
        const auto [d, v] = queue.top();
        queue.pop();
        if (d > dist[v]) continue;
        for (const edge& e : g[v])
            if (d + e.length < dist[e.to]) {
                dist[e.to] = d + e.length;
                queue.push({dist[e.to], e.to});
            }
    }
    return dist;
}

// The farthest reachable marker (the first of equals).
int farthest(const std::vector<double>& dist) {
    int best = -1;
    for (int v = 0; v < static_cast<int>(dist.size()); ++v)
        if (std::isfinite(dist[v]) && (best < 0 || dist[v] > dist[best])) best = v;
    return best;
}

// Markers of the largest connected part of the graph (the first such part on ties).
std::vector<int> largest_component(const std::vector<std::vector<edge>>& g) {
    std::vector<int> label(g.size(), -1);
    std::vector<int> best;
    for (int s = 0; s < static_cast<int>(g.size()); ++s) {
        if (label[s] >= 0) continue;
        std::vector<int> part{s};
        label[s] = s;
        for (std::size_t k = 0; k < part.size(); ++k)
            for (const edge& e : g[part[k]])
                if (label[e.to] < 0) {
                    label[e.to] = s;
                    part.push_back(e.to);
                }
        if (part.size() > best.size()) best = std::move(part);
    }
    std::sort(best.begin(), best.end());
    return best;
}

}  // namespace

double refine_positions(const pair_table& t, const std::vector<int>& markers, std::vector<double>& x, int sweeps) {
    const int n = static_cast<int>(markers.size());
    struct term {
        int k;
        double w, d;
    };
    std::vector<std::vector<term>> terms(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b) {
            const pair_link& l = link_of(t, markers[a], markers[b]);
            if (l.lod < 1.0 || l.r > 0.35) continue;
            const double w = static_cast<double>(l.lod) * l.lod, d = haldane_cm(l.r);
            terms[a].push_back({b, w, d});
            terms[b].push_back({a, w, d});
        }
    std::vector<int> by_x(static_cast<std::size_t>(n));
    for (int s = 0; s < sweeps; ++s) {
        std::iota(by_x.begin(), by_x.end(), 0);
        std::stable_sort(by_x.begin(), by_x.end(), [&](int a, int b) { return x[a] < x[b]; });
        std::vector<int> rank(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) rank[by_x[k]] = k;
        double moved = 0.0;
        for (int a : by_x) {
            double num = 0.0, den = 0.0;
            for (const term& u : terms[a]) {
                const double side = x[a] > x[u.k] || (x[a] == x[u.k] && rank[a] > rank[u.k]) ? 1.0 : -1.0;
                num += u.w * (x[u.k] + side * u.d);
                den += u.w;
            }
            if (den > 0.0) {
                const double nx = num / den;
                moved = std::max(moved, std::fabs(nx - x[a]));
                x[a] = nx;
            }
        }
        if (moved < 1e-4) break;
    }
    double stress = 0.0;
    for (int a = 0; a < n; ++a)
        for (const term& u : terms[a])
            if (u.k > a) stress += u.w * (std::fabs(x[a] - x[u.k]) - u.d) * (std::fabs(x[a] - x[u.k]) - u.d);
    return stress;
}

// Coordinates of the linked part of `members`: shortest-path distances from the two ends of the
// graph of well-linked pairs, refined by stress majorization. linked: the markers placed.
// Coordinates of the linked part of `members` from one graph: shortest-path distances from the two
// ends of the graph, refined by stress majorization. Returns the stress.
double graph_coordinates(const pair_table& t, const std::vector<int>& members, const std::vector<std::vector<edge>>& g,
                         const std::vector<int>& part, std::vector<int>& linked, std::vector<double>& x) {
    // from the two ends: the farthest marker from the first, and the farthest from that
    const int end_a = farthest(shortest_paths(g, part.front()));
    const std::vector<double> from_a = shortest_paths(g, end_a);
    const int end_b = farthest(from_a);
    const std::vector<double> from_b = shortest_paths(g, end_b);
    const double span = from_a[end_b];
    linked.clear();
    x.clear();
    for (int k : part) {
        linked.push_back(members[k]);
        x.push_back(0.5 * (from_a[k] - from_b[k] + span));
    }
    return refine_positions(t, linked, x, 300);
}

// Coordinates of the linked part of `members`, from the strictest graph that links them all: mutual
// strongest partners first (a pair linked by chance is rarely among the strongest partners of
// both markers, and one such link between the two ends of a chromosome would fold its layout),
// then every marker's strongest partners, then looser links.
void subset_coordinates(const pair_table& t, const std::vector<int>& members, std::vector<int>& linked,
                        std::vector<double>& x) {
    static const double thresholds[][4] = {{3.0, 0.3, 8, 1}, {3.0, 0.3, 12, 1}, {3.0, 0.3, 6, 0},
                                           {3.0, 0.3, 12, 0}, {2.0, 0.35, 12, 0}, {1.0, 0.4, 20, 0}};
    std::vector<std::vector<edge>> g, best_g;
    std::vector<int> part, best_part;
    for (const auto& th : thresholds) {
        g = linkage_graph(t, members, th[0], th[1], static_cast<int>(th[2]), th[3] > 0);
        part = largest_component(g);
        if (part.size() > best_part.size()) {
            best_part = part;
            best_g = g;
        }
        if (part.size() == members.size()) break;
    }
    graph_coordinates(t, members, best_g, best_part, linked, x);
}

// Least-squares line y = a + b x through paired values.
void fit_line(const std::vector<double>& x, const std::vector<double>& y, double& a, double& b) {
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
        sx += x[k];
        sy += y[k];
        sxx += x[k] * x[k];
        sxy += x[k] * y[k];
    }
    const double var = sxx - sx * sx / n;
    b = var > 0 ? (sxy - sx * sy / n) / var : 1.0;
    a = (sy - b * sx) / n;
}

group_order order_markers(const pair_table& t) {
    group_order result;
    if (t.count == 0) return result;
    // Each parent's own markers first: every pair among them carries information, so their order
    // is sound. The two parental orders are put on one scale through the markers that segregate
    // in both, and the whole group is refined together.
    // Markers of another linkage group (the grouping misplaces a few) are linked to none of the
    // group's markers: their second-best LOD is far below that of the group's own markers.
    std::vector<double> second_best(static_cast<std::size_t>(t.count), 0.0);
    for (int i = 0; i < t.count; ++i) {
        double first = 0.0, second = 0.0;
        for (int j = 0; j < t.count; ++j) {
            if (j == i) continue;
            const double lod = link_of(t, i, j).lod;
            if (lod > first) {
                second = first;
                first = lod;
            } else if (lod > second) {
                second = lod;
            }
        }
        second_best[i] = second;
    }
    std::vector<double> sorted = second_best;
    std::sort(sorted.begin(), sorted.end());
    const double weakest = std::max(min_second_lod, 0.25 * sorted[sorted.size() / 2]);
    std::vector<int> all;
    for (int v = 0; v < t.count; ++v)
        if (second_best[v] >= weakest) all.push_back(v);
    if (all.size() < 2) return result;
    std::vector<int> linked;
    std::vector<double> x;
    std::vector<int> of_parent[2];
    for (int v = 0; v < t.count; ++v)
        for (int p = 0; p < 2; ++p)
            if (t.segregates[p][v] && second_best[v] >= weakest) of_parent[p].push_back(v);
    std::vector<int> l1, l2;
    std::vector<double> x1, x2;
    bool merged = false;
    if (of_parent[0].size() >= 3 && of_parent[1].size() >= 3) {
        subset_coordinates(t, of_parent[0], l1, x1);
        subset_coordinates(t, of_parent[1], l2, x2);
        std::vector<double> at1(static_cast<std::size_t>(t.count), NAN), at2(static_cast<std::size_t>(t.count), NAN);
        for (std::size_t k = 0; k < l1.size(); ++k) at1[l1[k]] = x1[k];
        for (std::size_t k = 0; k < l2.size(); ++k) at2[l2[k]] = x2[k];
        std::vector<double> s1, s2;
        for (int v = 0; v < t.count; ++v)
            if (!std::isnan(at1[v]) && !std::isnan(at2[v])) {
                s1.push_back(at1[v]);
                s2.push_back(at2[v]);
            }
        if (s1.size() >= 5) {
            double a, b;
            fit_line(s1, s2, a, b);
            if (std::fabs(b) > 1e-6) {
                for (int v = 0; v < t.count; ++v) {
                    const bool h1 = !std::isnan(at1[v]), h2 = !std::isnan(at2[v]);
                    if (!h1 && !h2) continue;
                    const double on1 = h2 ? (at2[v] - a) / b : 0.0;
                    linked.push_back(v);
                    x.push_back(h1 && h2 ? 0.5 * (at1[v] + on1) : h1 ? at1[v] : on1);
                }
                merged = true;
            }
        }
    }
    // The order of the whole group taken at once competes with the merged parental orders: the
    // one with the lower stress is kept (with few markers per parent the merge can fail).
    std::vector<int> linked_all;
    std::vector<double> x_all;
    subset_coordinates(t, all, linked_all, x_all);
    const double stress_all = refine_positions(t, linked_all, x_all, 300);
    if (merged) {
        const double stress_merged = refine_positions(t, linked, x, 300);
        if (linked_all.size() > linked.size() || (linked_all.size() == linked.size() && stress_all < stress_merged)) merged = false;
    }
    if (!merged) {
        linked = linked_all;
        x = x_all;
    }
    std::vector<char> in(static_cast<std::size_t>(t.count), 0);
    for (int v : linked) in[v] = 1;
    for (int v = 0; v < t.count; ++v)
        if (!in[v]) result.unlinked.push_back(v);

    std::vector<int> idx(linked.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return x[a] < x[b]; });
    const double origin = x[idx.front()];
    for (int k : idx) {
        result.order.push_back(linked[k]);
        result.position.push_back(x[k] - origin);
    }
    return result;
}
