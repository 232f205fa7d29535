// Multipoint model of one linkage group: the hidden Markov model of the QTL genotype model (nine
// bivalent pairing configurations of 16 gamete-pair states, r^k (1-r)^(4-k) for k homologues
// switched) with a scoring-error term; EM estimates of the adjacent recombination fractions and
// the error rate, and the likelihood of other phases of one marker with everything else fixed.
#pragma once
#include <vector>

#include "group_markers.h"

struct multipoint_fit {
    std::vector<double> r;               // r[m]: between markers m-1 and m (r[0] = 0); count values
    double error_rate = 0.01;            // probability that a score is wrong (spread over the other scores
                                         // the parents can give):
                                         // the start of every individual's rate, after a fit their mean
    std::vector<double> individual_error;  // per individual (empty: error_rate for each)
    double log10_likelihood = 0.0;
    std::vector<double> marker_error;    // per marker: expected wrong scores / scored individuals
    int iterations = 0;                  // EM steps taken
};

// The error rate the model uses for individual i.
inline double error_of(const multipoint_fit& fit, int i) {
    return fit.individual_error.empty() ? fit.error_rate : fit.individual_error[static_cast<std::size_t>(i)];
}

// One E-step at r and the individuals' error rates (one per individual): expected switches per
// interval (count values, [0] = 0), expected wrong scores and scored individuals per marker and
// per individual, and the log10 likelihood.
struct expectation {
    std::vector<double> switches, errors, scored;             // per marker
    std::vector<double> individual_errors, individual_scored;  // per individual
    std::vector<unsigned> likely_configurations;               // per individual: bit c, configuration c matters
    double log10_likelihood = 0.0;
};
// With `active`, individual i's configurations outside active[i] are taken as impossible.
expectation expectation_step(const group_markers& markers, const std::vector<double>& r,
                             const std::vector<double>& individual_error,
                             const std::vector<unsigned>* active = nullptr);
// The same with one error rate for every individual.
expectation expectation_step(const group_markers& markers, const std::vector<double>& r, double error_rate);

// EM from the values in fit (accelerated by squared extrapolation; every accepted step raises
// the likelihood) until no r changes by more than 1e-5 or max_steps E-steps are used. Each
// individual has its own error rate, drawn towards the family's mean by 50 scores' weight, so
// that a few badly scored individuals are not read as many crossovers. With fixed_error every
// individual keeps error_rate. Fills every member of fit.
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
// With a window, marker x is tried only in slots window->first[x] .. window->last[x]; the others
// get minus infinity.
struct slot_window {
    std::vector<int> first, last;
};
std::vector<std::vector<double>> insertion_likelihoods(const group_markers& markers, const multipoint_fit& fit,
                                                       const group_markers& extra, double end_cm,
                                                       const slot_window* window = nullptr);
