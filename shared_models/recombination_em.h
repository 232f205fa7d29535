// Maximum-likelihood recombination fraction of one configuration by expectation-maximisation
// on the number of recombinant chromosomes, and the scores of the fit.
#pragma once
#include "class_polynomials.h"

// The EM stops when a step is smaller than 1e-5 taken in single precision.
inline constexpr double em_stop_step = 9.999999747378752e-06;

// Four observed classes side by side (lane l = one class). m[k][l] = M_k; km[k][l] = (k+1) M_(k+1);
// n[l] = observed count. Lanes without a class hold m = 1, km = 0, n = 0 and add nothing.
struct alignas(32) em_block {
    double m[5][4];
    double km[4][4];
    double n[4];
};

// One EM: blocks first_block .. first_block + block_count - 1 of a shared block array.
struct em_job {
    int first_block = 0;
    int block_count = 0;
    double inv_4n = 0.0;    // 1 / (4 n)
    double mle = 0.0;       // result: the last iterate
    int steps = 0;          // result: number of EM steps taken
};

// Puts class (m[0..4], count) into lane `lane` of a block.
void set_em_lane(em_block& block, int lane, const double* m5, int count);
// A block whose four lanes add nothing.
em_block empty_em_block();

// Runs every job from r = 0.25: r' = (1 / (4n)) sum_c n(c) N(c, r) / D(c, r), repeated
// while |r' - r| >= em_stop_step; mle = the last r'. Several jobs run interleaved, and
// the vector code is chosen for the processor at run time; every job's iterates are the
// same whichever path runs.
void run_em_jobs(em_job* jobs, int count, const em_block* blocks);

// 144 D(c, r): sum_k m[k] (1 - r)^(4-k) r^k, evaluated as the EM evaluates it.
double class_weight(const double* m5, double r);

struct recombination_fit {
    double mle = 0.0, l1 = 0.0, l0 = 0.0, lod = 0.0, chi = 0.0;
    int steps = 0;
};

// Scores of a fit at mle: l1 = sum n(c) log10 D(c, mle), l0 = sum n(c) log10 (T(c) / 2304),
// lod = l1 - l0, and (with_chi) chi = sum over all classes (n(c) - n D)^2 / (n D).
// counts[c] is the observed count of classes.items[c]; null_log[c] = log10(T(c) / 2304).
// Terms of unobserved classes whose probability is 0 are skipped.
void score_fit(recombination_fit& fit, int n, const class_list& classes, const int* counts,
               const double* null_log, bool with_chi);

// The whole estimate for one configuration: classes with their observed counts (counts[c]
// for classes.items[c]), n individuals in all (n > 0).
recombination_fit estimate_recombination(int n, const class_list& classes, const int* counts);
