// Multipoint model of one linkage group: the hidden Markov model of the QTL genotype model (nine
// bivalent pairing configurations of 16 gamete-pair states, r^k (1-r)^(4-k) for k homologues
// switched) with a scoring-error term; EM estimates of the adjacent recombination fractions and
// the error rate, and the likelihood of other phases of one marker with everything else fixed.
#pragma once
#include <vector>

#include "group_markers.h"

struct multipoint_fit {
    std::vector<double> r;               // r[m]: between markers m-1 and m (r[0] = 0); count values
    double error_rate = 0.01;            // probability that a score is wrong (spread over the 4 others)
    double log10_likelihood = 0.0;
    std::vector<double> marker_error;    // per marker: expected wrong scores / scored individuals
    int iterations = 0;                  // EM steps taken
};

// One E-step at fit.r and fit.error_rate: expected switches per interval (count values, [0] = 0),
// expected wrong scores and scored individuals per marker, and the log10 likelihood.
struct expectation {
    std::vector<double> switches, errors, scored;
    double log10_likelihood = 0.0;
};
expectation expectation_step(const group_markers& markers, const std::vector<double>& r, double error_rate);

// EM from the values in fit (accelerated by squared extrapolation; every accepted step raises
// the likelihood) until no r changes by more than 1e-5 or max_steps E-steps are used. With
// fixed_error the error rate stays as given. Fills every member of fit.
void fit_multipoint(const group_markers& markers, multipoint_fit& fit, bool fixed_error = false, int max_steps = 200);

// For marker m and one parent (0 = P1, 1 = P2): the change of the log10 likelihood when the
// marker's phase in that parent is each of `candidates` (4 codes each) instead of its own,
// all else fixed. gain[k] for candidates[k].
void phase_likelihoods(const group_markers& markers, const multipoint_fit& fit, int parent,
                       const std::vector<std::vector<std::array<int, 4>>>& candidates,
                       std::vector<std::vector<double>>& gain);

// gain[k] (k = 0 .. count-2): the change of the log10 likelihood when markers k and k+1 change
// places, the recombination fractions of the intervals kept as they are.
std::vector<double> swap_likelihoods(const group_markers& markers, const multipoint_fit& fit);

// For each marker of `extra` (phases and scores, same individuals): the log10 likelihood of the
// group's map with the marker put in each slot j = 0 .. count (before marker j; count: after the
// last), relative to the map without it. The interval it splits is shared equally in cM; at the
// ends it lies `end_cm` away. gain[x][j].
std::vector<std::vector<double>> insertion_likelihoods(const group_markers& markers, const multipoint_fit& fit,
                                                       const group_markers& extra, double end_cm);
