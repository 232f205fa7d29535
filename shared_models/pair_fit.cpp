// The fit of marker pairs in blocks: pairs of one first marker are tabulated and their
// configurations' EMs run together, then each pair's fits are scored, ranked and a phase chosen.
#include "pair_fit.h"

#include <algorithm>

namespace {

// row6[k] = 6 x the cell of marker i at individual k; cells_j: marker j's cells.
void count_cells(const std::uint8_t* row6, const std::uint8_t* cells_j, int individuals, observed_table& t) {
    // Four partial tables, so that runs of equal classes do not wait on one counter.
    int part[4][36] = {};
    // The main loop counts four individuals per pass, and the tail loop puts the rest into
    // part[0]; for example, 10 individuals give two passes and a tail of 2.
    int k = 0;
    for (; k + 4 <= individuals; k += 4) {
        // row6 holds 6 times marker i's cell, so the sum is 6x + y in 0 to 35.
        ++part[0][row6[k] + cells_j[k]];
        ++part[1][row6[k + 1] + cells_j[k + 1]];
        ++part[2][row6[k + 2] + cells_j[k + 2]];
        ++part[3][row6[k + 3] + cells_j[k + 3]];
    }
    for (; k < individuals; ++k) ++part[0][row6[k] + cells_j[k]];
    t = observed_table{};
    // Only x and y below 5 are summed, so a pair with a missing score on either side is dropped
    // and n counts complete pairs only. Cells are re-indexed from 6x + y to 5x + y; for example,
    // (2, 1) moves from 13 to 11.
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            const int cell = 6 * x + y;
            const int c = part[0][cell] + part[1][cell] + part[2][cell] + part[3][cell];
            t.count[5 * x + y] = c;
            t.n += c;
            if (c > 0) t.mask |= 1u << (5 * x + y);
        }
}

void fill_row_cells(const kept_markers& markers, int i, std::vector<std::uint8_t>& row6) {
    const std::size_t n = static_cast<std::size_t>(markers.individual_count);
    row6.resize(n);
    const std::uint8_t* cells = &markers.cell[static_cast<std::size_t>(i) * n];
    for (std::size_t k = 0; k < n; ++k) row6[k] = static_cast<std::uint8_t>(6 * cells[k]);
}

// Configurations a and b of one set fit identical data when their classes, as (polynomial,
// observed count) pairs, form the same multiset; their EMs and scores are then the same.
bool same_fit_data(const pair_configuration& a, const pair_configuration& b, const observed_table& t) {
    // Equal shapes mean identical sorted polynomial ids, and so the same number of classes, which
    // the loop below relies on.
    if (a.shape != b.shape) return false;
    unsigned long long ka[25], kb[25];
    const int n = a.classes.count;
    for (int c = 0; c < n; ++c) {
        const class_polynomial& pa = a.classes.items[c];
        const class_polynomial& pb = b.classes.items[c];
        // Each key packs the polynomial id into the high 32 bits and the class's observed count
        // into the low bits; for example, id 2 with count 7 gives (2 << 32) | 7. Sorting both key
        // arrays and comparing them tests whether the two multisets are equal.
        ka[c] = (static_cast<unsigned long long>(a.polynomial_id[c]) << 32) |
                static_cast<unsigned>(t.count[5 * pa.x + pa.y]);
        kb[c] = (static_cast<unsigned long long>(b.polynomial_id[c]) << 32) |
                static_cast<unsigned>(t.count[5 * pb.x + pb.y]);
    }
    std::sort(ka, ka + n);
    std::sort(kb, kb + n);
    return std::equal(ka, ka + n, kb);
}

// Compatible configurations of a tabulated pair, and the EMs they need.
void prepare_pair(const kept_markers& m, const configuration_catalogue& catalogue, int i, pair_fit& w,
                  pair_fit_scratch& s) {
    w.compatible = 0;
    // A pair with no complete observations gets no compatible configurations, and w.set is left as
    // it was.
    if (w.observed.n == 0) return;
    w.set = &catalogue.sets[dosage_combination(m.p1_dosage[i], m.p2_dosage[i], m.p1_dosage[w.j], m.p2_dosage[w.j])];
    const std::vector<pair_configuration>& configs = w.set->items;
    for (int k = 0; k < static_cast<int>(configs.size()); ++k) {
        const pair_configuration& cfg = configs[k];
        // A configuration is skipped when some observed class lies outside its class mask.
        if ((w.observed.mask & ~cfg.class_mask) != 0) continue;   // cannot give an observed class
        int job = -1;
        // When an earlier compatible configuration fits identical data, its EM job is reused
        // instead of queuing a new one.
        for (int p = 0; p < w.compatible && job < 0; ++p)
            if (same_fit_data(configs[w.config[p]], cfg, w.observed)) job = w.job[p];
        if (job < 0) job = queue_em_job(cfg, w.observed, w.observed.mask, w.observed.n, s.jobs, s.blocks);
        w.config[w.compatible] = k;
        w.job[w.compatible] = job;
        ++w.compatible;
    }
}

// Scores, ranking and phase choice of one prepared pair whose EMs have run.
void finish_pair(pair_fit& w, const pair_fit_scratch& s, bool with_chi) {
    w.choice = phase_choice{};
    if (w.observed.n == 0) return;
    double l1[max_pair_configurations], mle[max_pair_configurations];
    for (int k = 0; k < w.compatible; ++k) {
        // The first compatible configuration that shares this job has been scored already, and
        // identical fit data gives an identical fit, so its fit is copied.
        int first = 0;
        while (w.job[first] != w.job[k]) ++first;
        if (first < k) {
            w.fit[k] = w.fit[first];
        } else {
            const pair_configuration& cfg = w.set->items[w.config[k]];
            int counts[25];
            configuration_counts(cfg, w.observed, counts);
            w.fit[k] = finished_fit(s.jobs[w.job[k]], cfg, w.observed.n, counts, with_chi);
        }
        l1[k] = w.fit[k].l1;
        mle[k] = w.fit[k].mle;
    }
    // Configurations are ranked by l1, and the phase is then chosen from that ranking and the
    // estimates.
    rank_configurations(l1, w.compatible, w.order);
    w.choice = choose_phase(w.order, mle, w.compatible);
}

}  // namespace

// This is the one-pair form: it fills its own row cells instead of the scratch copy that
// start_first_marker fills.
observed_table tabulate_pair(const kept_markers& markers, int i, int j) {
    std::vector<std::uint8_t> row6;
    fill_row_cells(markers, i, row6);
    observed_table t;
    count_cells(row6.data(), &markers.cell[static_cast<std::size_t>(j) * static_cast<std::size_t>(markers.individual_count)],
                markers.individual_count, t);
    return t;
}

int configuration_counts(const pair_configuration& cfg, const observed_table& t, int* counts) {
    int n = 0;
    for (int c = 0; c < cfg.classes.count; ++c) {
        // Classes the table lacks get count 0. The returned total is the number of pairs that fall
        // in this configuration's classes.
        counts[c] = t.count[5 * cfg.classes.items[c].x + cfg.classes.items[c].y];
        n += counts[c];
    }
    return n;
}

int queue_em_job(const pair_configuration& cfg, const observed_table& t, std::uint32_t mask, int n,
                 std::vector<em_job>& jobs, std::vector<em_block>& blocks) {
    em_job job;
    job.first_block = static_cast<int>(blocks.size());
    // lane starts at 4 so the first observed cell opens a block, and each block holds 4 lanes. For
    // example, 6 observed classes need 2 blocks, and the second has 2 lanes filled.
    int lane = 4;
    for (std::uint32_t bits = mask; bits != 0; bits &= bits - 1) {
        // The lowest set bit gives the cell, and bits &= bits - 1 clears it, so cells are visited
        // in ascending order. Every bit in mask must be a class of cfg, or class_of gives -1.
        const int cell = __builtin_ctz(bits);
        const int c = cfg.class_of[cell];
        if (lane == 4) {
            blocks.push_back(empty_em_block());
            lane = 0;
        }
        set_em_lane(blocks.back(), lane++, cfg.coefficient[c], t.count[cell]);
    }
    job.block_count = static_cast<int>(blocks.size()) - job.first_block;
    // For example, n = 100 gives inv_4n = 0.0025.
    job.inv_4n = 1.0 / (4.0 * n);
    jobs.push_back(job);
    // The job's index in jobs is returned, and pairs keep that index to reach the job's results
    // after run_em_jobs.
    return static_cast<int>(jobs.size()) - 1;
}

recombination_fit finished_fit(const em_job& job, const pair_configuration& cfg, int n, const int* counts,
                               bool with_chi) {
    recombination_fit fit;
    fit.mle = job.mle;
    fit.steps = job.steps;
    score_fit(fit, n, cfg.classes, counts, cfg.null_log, with_chi);
    return fit;
}

// This must run for marker i before fit_pair_block, which counts from scratch.row_cells.
void start_first_marker(const kept_markers& markers, int i, pair_fit_scratch& scratch) {
    fill_row_cells(markers, i, scratch.row_cells);
}

void fit_pair_block(const kept_markers& m, const configuration_catalogue& catalogue, int i, int j_first, int j_end,
                    bool with_chi, pair_fit_scratch& s) {
    const std::size_t n = static_cast<std::size_t>(m.individual_count);
    // Jobs and blocks are cleared for each block, so job indexes are valid only within this block.
    s.jobs.clear();
    s.blocks.clear();
    s.pairs.resize(static_cast<std::size_t>(j_end - j_first));
    for (int j = j_first; j < j_end; ++j) {
        pair_fit& w = s.pairs[static_cast<std::size_t>(j - j_first)];
        w.j = j;
        count_cells(s.row_cells.data(), &m.cell[static_cast<std::size_t>(j) * n], m.individual_count, w.observed);
        prepare_pair(m, catalogue, i, w, s);
    }
    // All EMs of the block run in one call, only after every pair is prepared; each pair is
    // finished only after that call.
    run_em_jobs(s.jobs.data(), static_cast<int>(s.jobs.size()), s.blocks.data());
    for (pair_fit& w : s.pairs) finish_pair(w, s, with_chi);
}
