// Pair table of one group: every pair fitted with the pair model, reduced to what ordering and
// phasing need.
#include "pair_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "pair_configurations.h"
#include "pair_fit.h"
#include "phase_codes.h"
#include "recombination_em.h"

namespace {

// A configuration may leave out at most this share of a pair's individuals (their classes it
// cannot give, taken as scoring errors); each one left out costs log10 of this probability.
constexpr double most_left_out = 0.1;
constexpr double log10_left_out = -2.3;   // log10 0.005

struct config_fit {
    int counts[25];
    int n = 0, left_out = 0;
    int job = -1;
    recombination_fit fit;
};

// Fits every configuration of the pair (i, j) on the individuals whose classes it can give.
// Without this, one wrong score excludes the true configuration and the pair's estimate comes
// from another one.
pair_link analyse_pair(const kept_markers& markers, const configuration_catalogue& catalogue, int i, int j,
                       std::vector<em_job>& jobs, std::vector<em_block>& blocks) {
    pair_link link;
    const observed_table t = tabulate_pair(markers, i, j);
    if (t.n == 0) return link;
    const configuration_set& set = catalogue.sets[dosage_combination(markers.p1_dosage[i], markers.p2_dosage[i],
                                                                     markers.p1_dosage[j], markers.p2_dosage[j])];
    const int count = static_cast<int>(set.items.size());
    config_fit fits[max_pair_configurations];
    jobs.clear();
    blocks.clear();
    for (int k = 0; k < count; ++k) {
        const pair_configuration& cfg = set.items[k];
        config_fit& f = fits[k];
        f.n = configuration_counts(cfg, t, f.counts);
        f.left_out = t.n - f.n;
        if (f.n == 0 || f.left_out > most_left_out * t.n) continue;
        // the observed classes that cfg can give, in class order
        f.job = queue_em_job(cfg, t, t.mask & cfg.class_mask, f.n, jobs, blocks);
    }
    if (jobs.empty()) return link;
    run_em_jobs(jobs.data(), static_cast<int>(jobs.size()), blocks.data());

    const double none = -std::numeric_limits<double>::infinity();
    double best[2][5] = {{none, none, none, none, none}, {none, none, none, none, none}};
    double worst = std::numeric_limits<double>::infinity(), chosen = none;
    for (int k = 0; k < count; ++k) {
        config_fit& f = fits[k];
        if (f.job < 0) continue;
        const pair_configuration& cfg = set.items[k];
        f.fit = finished_fit(jobs[f.job], cfg, f.n, f.counts, false);
        const double penalty = f.left_out * log10_left_out;
        const double l = (f.fit.mle <= 0.5 ? f.fit.l1 : f.fit.l0) + penalty;
        worst = std::min(worst, l);
        // homologues of each parent carrying the allele of both markers in cfg's arrangement
        const int both1 = homologues_carrying_both(&cfg.p1[0], &cfg.p1[4]);
        const int both2 = homologues_carrying_both(&cfg.p2[0], &cfg.p2[4]);
        best[0][both1] = std::max(best[0][both1], l);
        best[1][both2] = std::max(best[1][both2], l);
        // the most likely phase with r at most 0.5 gives the pair's r and LOD
        if (f.fit.mle <= 0.5 && f.fit.l1 + penalty > chosen) {
            chosen = f.fit.l1 + penalty;
            link.r = static_cast<float>(f.fit.mle);
            link.lod = static_cast<float>(f.fit.lod);
        }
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
    for (int m = 0; m < n; ++m) {
        t.segregates[0].push_back(markers.p1_dosage[m] >= 1 && markers.p1_dosage[m] <= 3);
        t.segregates[1].push_back(markers.p2_dosage[m] >= 1 && markers.p2_dosage[m] <= 3);
    }
#pragma omp parallel
    {
        std::vector<em_job> jobs;
        std::vector<em_block> blocks;
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < n - 1; ++i)
            for (int j = i + 1; j < n; ++j) t.links[pair_index(n, i, j)] = analyse_pair(markers, catalogue, i, j, jobs, blocks);
    }
    return t;
}

pair_table pair_subtable(const pair_table& table, const std::vector<int>& members) {
    pair_table sub;
    sub.count = static_cast<int>(members.size());
    sub.links.resize(static_cast<std::size_t>(sub.count) * static_cast<std::size_t>(std::max(sub.count - 1, 0)) / 2);
    for (int a = 0; a < sub.count; ++a)
        for (int b = a + 1; b < sub.count; ++b) sub.links[pair_index(sub.count, a, b)] = link_of(table, members[a], members[b]);
    for (int p = 0; p < 2; ++p)
        for (int v : members) sub.segregates[p].push_back(table.segregates[p][v]);
    return sub;
}
