// Multipoint model of one linkage group: the hidden Markov model of the QTL genotype model (nine
// bivalent pairing configurations of 16 gamete-pair states, r^k (1-r)^(4-k) for k homologues
// switched) with a scoring-error term (wrong calls mostly one dosage off, see wrong_scores.h),
// and optionally a chance that a parent's pairing changes between markers and double-reduced
// gametes; EM estimates of the adjacent recombination fractions, the error rates and those
// chances, and the likelihood of other phases of one marker with everything else fixed.
#pragma once
#include <array>
#include <vector>

#include "group_markers.h"
#include "phase_codes.h"

struct multipoint_fit {
    std::vector<double> r;               // r[m]: between markers m-1 and m (r[0] = 0); count values
    double error_rate = 0.01;            // probability that a score is wrong (spread over the other scores
                                         // the parents can give):
                                         // the start of every individual's rate, after a fit their mean
    std::vector<double> individual_error;  // per individual (empty: error_rate for each)
    // With marker_rates, each marker has a rate of its own as well (a badly called marker), and a
    // score is wrong when either the individual's or the marker's error strikes:
    // e = e_individual + e_marker - e_individual e_marker.
    bool marker_rates = false;
    std::vector<double> marker_rate;     // per marker (empty: 0 for each)
    // With spread_weight, each individual's rate is drawn towards the family's by the weight the
    // individuals' spread gives (see individual_error_weight.h), not by 50 scores: for the printed
    // distances, so that in a family scored alike the individuals who happen to carry many
    // crossovers do not take some of them as wrong scores. The search keeps 50 scores: a weight
    // that moves with every map it tries leads it astray.
    bool spread_weight = false;
    // per individual: bit c set when pairing configuration c was not negligible at the end of the
    // fit (empty: all matter); the likelihoods worked out from a fit skip the others
    std::vector<unsigned> active;
    // With pairing_changes, each parent's pairing may change at every interval with chance
    // pairing_change (estimated with the rest), the gamete keeping its two homologues: the
    // homologues of a parent that forms quadrivalents change partners along the chromosome, and a
    // pairing fixed along the whole group reads that as crossovers. Only fit_multipoint reads it:
    // every other likelihood below is the fixed pairing's.
    bool pairing_changes = false;
    double pairing_change = 0.0;
    // With double_reduction as well (it needs pairing_changes), a parent's gamete may also hold two
    // homologues that pair with each other (a quadrivalent's segment) and, after a crossover
    // between them, two copies of one homologue, until a crossover ends it; the pairing changes
    // lead into and out of such pairs, and at the first marker a gamete is paired with chance
    // paired_start and double reduced with chance reduced_start (see double_reduction_chain.h);
    // both estimated with the rest. A fit without it reads double-reduced stretches as scoring
    // errors or as pairs of crossovers. Only fit_multipoint reads it.
    bool double_reduction = false;
    double paired_start = 0.0;
    double reduced_start = 0.0;
    double reduced_share = 0.0;   // after a fit: the share of the gametes double reduced, along the map
    double log10_likelihood = 0.0;
    std::vector<double> marker_error;    // per marker: expected wrong scores / scored individuals
    std::vector<double> individual_switches;  // per individual: expected crossovers along the map
                                              // (its four transmitted homologues together)
    int iterations = 0;                  // EM steps taken
};

// The intervals of r (count values, r[0] unused) over which a pairing can change: the chains with
// changes of pairing take an interval below 0.001 cM as markers at one place, with no crossover and
// no change of pairing between them.
int changing_intervals(const std::vector<double>& r);

// The error rate the model uses for individual i.
inline double error_of(const multipoint_fit& fit, int i) {
    return fit.individual_error.empty() ? fit.error_rate : fit.individual_error[static_cast<std::size_t>(i)];
}
// The marker rates of a fit, or null when it has none.
inline const double* marker_rates_of(const multipoint_fit& fit) {
    return fit.marker_rate.empty() ? nullptr : fit.marker_rate.data();
}
// The mean of a fit's marker rates (0 without them): the rate of a marker that is not in the fit.
double mean_marker_rate(const multipoint_fit& fit);

// One E-step at r and the individuals' error rates (one per individual): expected switches per
// interval (count values, [0] = 0), expected wrong scores and scored individuals per marker and
// per individual, and the log10 likelihood.
struct expectation {
    std::vector<double> switches, errors, scored;             // per marker
    std::vector<double> marker_errors;                        // per marker: the errors its own rate made
    std::vector<double> individual_errors, individual_scored;  // per individual
    std::vector<double> individual_switches;                   // per individual: summed over the intervals
    std::vector<unsigned> likely_configurations;               // per individual: bit c, configuration c matters
    double pairing_changes = 0.0;   // expected changes of pairing, both parents, every scored individual
    double change_chances = 0.0;    // intervals where they could happen: 2 (M-1) per scored individual
                                    // (with double reduction: the moves ending in a gamete not double reduced)
    // with double reduction: paired and double-reduced gametes expected at the first marker, and
    // the parents they could be in (2 per scored individual)
    double paired_starts = 0.0, reduced_starts = 0.0, start_chances = 0.0;
    double reduced_gametes = 0.0;   // expected double-reduced gametes, summed over the markers
    double log10_likelihood = 0.0;
};
// With `active`, individual i's configurations outside active[i] are taken as impossible; with
// marker_rate (one per marker), each marker's own rate joins the individual's. Expected errors are
// shared between the individual's and the marker's rate in proportion to the chance that each
// struck. `first` (per individual, bit c) names the configurations likely to matter: they are
// worked out first, so that the others can be given up sooner; it changes nothing else. With
// pairing_change > 0 each parent's pairing may change at every interval with that chance (see
// multipoint_fit::pairing_changes); every configuration is then worked out, `active` and `first`
// are not read. With `reduced` as well, double-reduced gametes join the chain (see
// multipoint_fit::double_reduction).
struct reduction_rates {
    double paired_start = 0.0, reduced_start = 0.0;
};
expectation expectation_step(const group_markers& markers, const std::vector<double>& r,
                             const std::vector<double>& individual_error,
                             const std::vector<unsigned>* active = nullptr, const double* marker_rate = nullptr,
                             const std::vector<unsigned>* first = nullptr, double pairing_change = 0.0,
                             const reduction_rates* reduced = nullptr);
// The same with one error rate for every individual.
expectation expectation_step(const group_markers& markers, const std::vector<double>& r, double error_rate);

// EM from the values in fit (accelerated by squared extrapolation; every accepted step raises
// the likelihood) until no r changes by more than 1e-5 or max_steps E-steps are used. Each
// individual has its own error rate, drawn towards the family's mean by 50 scores' weight (with
// fit.spread_weight, by the weight the individuals' spread gives), so that a few badly scored
// individuals are not read as many crossovers; with fit.marker_rates each marker's rate is drawn
// towards the markers' mean by 50 scores, so that the wrong calls of a badly called marker are
// not read as crossovers on both sides of it. With fixed_error every individual keeps error_rate
// and every marker its rate. With flat_gain > 0 the fit also stops once two cycles of steps in a
// row raised the log10 likelihood by less than flat_gain: enough to compare two maps, not to print
// one. Fills every member of fit.
void fit_multipoint(const group_markers& markers, multipoint_fit& fit, bool fixed_error = false, int max_steps = 200,
                    double flat_gain = 0.0);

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

// For a block of markers (`block`, in its own order, block_r[k] the fraction between its markers
// k-1 and k, block_rate their own error rates or null): the log10 likelihood of the group's map
// with the block put in slot j = 0 .. count, as it is (gain[0][j]) and reversed (gain[1][j]),
// relative to the map without it. The interval it splits is shared equally in cM; at the ends it
// lies `end_cm` away.
std::array<std::vector<double>, 2> block_insertion_likelihoods(const group_markers& markers, const multipoint_fit& fit,
                                                               const group_markers& block, const std::vector<double>& block_r,
                                                               const double* block_rate, double end_cm);

// For each cut k (1 .. count-1, the first marker after an interval): the change of the log10
// likelihood when every marker from k to the end has its homologues renumbered, P1's by
// permutation a and P2's by permutation b of homologue_permutations() (gain[cut][24 a + b]; the
// identity is 0), everything else fixed. A map phased along a wrong order, or across a stretch
// that links the two sides weakly, may carry the two sides in different numberings: that reads as
// many crossovers in the interval between them, and no change of single markers mends it.
std::vector<std::vector<double>> relabel_likelihoods(const group_markers& markers, const multipoint_fit& fit,
                                                     const std::vector<int>& cuts);
