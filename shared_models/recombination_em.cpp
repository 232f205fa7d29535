// EM estimate of the recombination fraction over a configuration's classes, and its scores.
#include "recombination_em.h"

#include <cmath>
#include <vector>

namespace {

typedef double v4d __attribute__((vector_size(32)));
// Four doubles read in place from a block's rows.
typedef double v4d_view __attribute__((vector_size(32), aligned(8), may_alias));
// Reads four consecutive doubles through the may_alias view, so treating a row of an em_block as a
// vector does not break the aliasing rules.
#define load4(p) (*reinterpret_cast<const v4d_view*>(p))

// One EM step. Every operation is a plain IEEE multiply, add or divide on each lane, in a
// fixed order, so the baseline and the vector build give identical iterates.
[[gnu::always_inline]] inline double em_step(const em_block* blocks, int count, double r, double inv_4n) {
    // The b_k are (1-r)^(4-k) r^k, grouped exactly as in class_weight, so each lane's d is that
    // class's class_weight. Example: one class with M = (0,0,1,0,0) gives d = b2 and e = 2 b2, so
    // r' = n * 2 / (4n) = 0.5.
    const double s = 1.0 - r;
    const double s2 = s * s, r2 = r * r;
    const double b0 = s2 * s2, b1 = (s2 * s) * r, b2 = s2 * r2, b3 = (r2 * r) * s, b4 = r2 * r2;
    const v4d v0 = {b0, b0, b0, b0}, v1 = {b1, b1, b1, b1}, v2 = {b2, b2, b2, b2};
    const v4d v3 = {b3, b3, b3, b3}, v4 = {b4, b4, b4, b4};
    v4d acc = {0.0, 0.0, 0.0, 0.0};
    for (int b = 0; b < count; ++b) {
        const em_block& k = blocks[b];
        const v4d d = ((load4(k.m[0]) * v0 + load4(k.m[1]) * v1) + (load4(k.m[2]) * v2 + load4(k.m[3]) * v3)) +
                      load4(k.m[4]) * v4;
        const v4d e = (load4(k.km[0]) * v1 + load4(k.km[1]) * v2) + (load4(k.km[2]) * v3 + load4(k.km[3]) * v4);
        // Lanes accumulate separately and are summed in a fixed pairing, so the total does not
        // depend on the vector width the build uses.
        acc += load4(k.n) * (e / d);
    }
    return inv_4n * ((acc[0] + acc[1]) + (acc[2] + acc[3]));
}

}  // namespace

// km[k-1] = k M_k. For example, M = (1,2,3,4,5) gives km = (2,6,12,20).
void set_em_lane(em_block& block, int lane, const double* m5, int count) {
    for (int k = 0; k < 5; ++k) block.m[k][lane] = m5[k];
    for (int k = 1; k < 5; ++k) block.km[k - 1][lane] = static_cast<double>(k) * m5[k];
    block.n[lane] = count;
}

// With m = 1, d = b0 + ... + b4, which is positive for r in [0, 1], so e/d is 0 / positive. n = 0
// then zeroes the term.
em_block empty_em_block() {
    em_block b;
    for (int l = 0; l < 4; ++l) {
        for (int k = 0; k < 5; ++k) b.m[k][l] = 1.0;
        for (int k = 0; k < 4; ++k) b.km[k][l] = 0.0;
        b.n[l] = 0.0;
    }
    return b;
}

__attribute__((target_clones("avx2", "default")))
void run_em_jobs(em_job* jobs, int count, const em_block* blocks) {
    // Four EMs in flight at once: their steps are independent, so the processor overlaps
    // the divisions of one with the arithmetic of the others.
    constexpr int width = 4;
    int job_of[width];
    double r[width];
    int steps[width];
    int next = 0, active = 0;
    // The slots take the first jobs, up to four; unused slots hold -1. With count 0, active stays
    // 0 and no step runs.
    for (int w = 0; w < width; ++w) {
        job_of[w] = next < count ? next++ : -1;
        r[w] = 0.25;
        steps[w] = 0;
        if (job_of[w] >= 0) ++active;
    }
    while (active > 0) {
        for (int w = 0; w < width; ++w) {
            const int j = job_of[w];
            if (j < 0) continue;
            const em_job& job = jobs[j];
            const double next_r = em_step(blocks + job.first_block, job.block_count, r[w], job.inv_4n);
            ++steps[w];
            if (std::fabs(next_r - r[w]) >= em_stop_step) {
                r[w] = next_r;
                continue;
            }
            jobs[j].mle = next_r;
            jobs[j].steps = steps[w];
            // The freed slot restarts at 0.25 with the next job. Jobs may finish out of order, but
            // each job's iterates depend only on its own blocks.
            r[w] = 0.25;
            steps[w] = 0;
            if (next < count) {
                job_of[w] = next++;
            } else {
                job_of[w] = -1;
                --active;
            }
        }
    }
}

double class_weight(const double* m5, double r) {
    const double s = 1.0 - r;
    const double s2 = s * s, r2 = r * r;
    const double b0 = s2 * s2, b1 = (s2 * s) * r, b2 = s2 * r2, b3 = (r2 * r) * s, b4 = r2 * r2;
    return ((m5[0] * b0 + m5[1] * b1) + (m5[2] * b2 + m5[3] * b3)) + m5[4] * b4;
}

// p = class_weight / 144 is the class probability D at mle. l0 comes from null_log when it is
// given; otherwise it is computed per class from null_count / 2304.
void score_fit(recombination_fit& fit, int n, const class_list& classes, const int* counts,
               const double* null_log, bool with_chi) {
    double l1 = 0.0, l0 = 0.0, chi = 0.0;
    for (int c = 0; c < classes.count; ++c) {
        const int* mk = classes.items[c].m;
        const double m5[5] = {double(mk[0]), double(mk[1]), double(mk[2]), double(mk[3]), double(mk[4])};
        const int observed = counts[c];
        // Unobserved classes add nothing to l1 or l0, so they are visited only for chi.
        if (observed == 0 && !with_chi) continue;
        const double p = class_weight(m5, fit.mle) / 144.0;
        if (observed > 0) {
            l1 += observed * std::log10(p);
            l0 += observed * (null_log ? null_log[c] : std::log10(null_count(classes.items[c]) / 2304.0));
        }
        // An unobserved class with p = 0 would give 0/0 and is skipped. Example: n = 100, p = 0.1,
        // observed 12 gives (12 - 10)^2 / 10 = 0.4.
        if (with_chi && (observed > 0 || p > 0.0)) {
            const double expected = n * p;
            chi += (observed - expected) * (observed - expected) / expected;
        }
    }
    fit.l1 = l1;
    fit.l0 = l0;
    fit.lod = l1 - l0;
    fit.chi = with_chi ? chi : 0.0;
}

// Only observed classes go into blocks, four per block. lane starts at 4 so that the first
// observed class opens a block. With no observed class, each step returns 0, so the EM ends in two
// steps with mle 0.
recombination_fit estimate_recombination(int n, const class_list& classes, const int* counts) {
    std::vector<em_block> blocks;
    int lane = 4;
    for (int c = 0; c < classes.count; ++c) {
        if (counts[c] == 0) continue;
        if (lane == 4) {
            blocks.push_back(empty_em_block());
            lane = 0;
        }
        const int* mk = classes.items[c].m;
        const double m5[5] = {double(mk[0]), double(mk[1]), double(mk[2]), double(mk[3]), double(mk[4])};
        set_em_lane(blocks.back(), lane++, m5, counts[c]);
    }
    em_job job;
    job.block_count = static_cast<int>(blocks.size());
    job.inv_4n = 1.0 / (4.0 * n);
    run_em_jobs(&job, 1, blocks.data());

    recombination_fit fit;
    fit.mle = job.mle;
    fit.steps = job.steps;
    // With null_log null, l0 is computed class by class, and chi is always included here.
    score_fit(fit, n, classes, counts, nullptr, true);
    return fit;
}
