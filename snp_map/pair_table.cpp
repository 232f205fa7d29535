// Pair table of one group: every pair fitted with the pair model, reduced to what ordering and
// phasing need.
#include "pair_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pair_analysis.h"

namespace {

// Homologues of one parent carrying the allele of both markers in a configuration's arrangement.
int carrying_both(const parent_phase& p) {
    int n = 0;
    for (int h = 0; h < 4; ++h)
        if (p[h] == 2 && p[4 + h] == 2) ++n;
    return n;
}

pair_link reduce(const pair_fit_set& f) {
    pair_link link;
    if (f.compatible == 0) return link;   // no information: every arrangement scores 0
    if (f.chosen >= 0) {
        link.r = static_cast<float>(f.fit[f.chosen].mle);
        link.lod = static_cast<float>(f.fit[f.chosen].lod);
    }
    const double none = -std::numeric_limits<double>::infinity();
    double best[2][5] = {{none, none, none, none, none}, {none, none, none, none, none}};
    double worst = std::numeric_limits<double>::infinity();
    for (int k = 0; k < f.compatible; ++k) {
        const pair_configuration& cfg = f.set->items[f.config[k]];
        const recombination_fit& fit = f.fit[k];
        const double l = fit.mle <= 0.5 ? fit.l1 : fit.l0;
        worst = std::min(worst, l);
        double& b1 = best[0][carrying_both(cfg.p1)];
        double& b2 = best[1][carrying_both(cfg.p2)];
        b1 = std::max(b1, l);
        b2 = std::max(b2, l);
    }
    for (int p = 0; p < 2; ++p)
        for (int b = 0; b < 5; ++b) link.best[p][b] = static_cast<float>(best[p][b] == none ? worst - 1.0 : best[p][b]);
    return link;
}

}  // namespace

pair_table build_pair_table(const kept_markers& markers) {
    static const configuration_catalogue catalogue = build_configuration_catalogue();
    pair_table t;
    t.count = markers.count;
    const int n = markers.count;
    t.links.resize(n > 1 ? static_cast<std::size_t>(n) * (n - 1) / 2 : 0);
    const pair_context context{&markers, &catalogue, false};
    for (int m = 0; m < n; ++m) {
        t.segregates[0].push_back(markers.p1_dosage[m] >= 1 && markers.p1_dosage[m] <= 3);
        t.segregates[1].push_back(markers.p2_dosage[m] >= 1 && markers.p2_dosage[m] <= 3);
    }
#pragma omp parallel
    {
        pair_scratch scratch;
        std::vector<pair_fit_set> fits;
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < n - 1; ++i) {
            fits.resize(static_cast<std::size_t>(n - 1 - i));
            fit_pairs_of_marker(context, i, i + 1, n, fits.data(), scratch);
            for (int j = i + 1; j < n; ++j) t.links[pair_index(n, i, j)] = reduce(fits[static_cast<std::size_t>(j - i - 1)]);
        }
    }
    return t;
}
