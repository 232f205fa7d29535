// The hidden Markov model of the genotype along a linkage group, shared by the QTL genotype
// probabilities and the multipoint maps: in each of the nine bivalent pairing configurations, 16
// gamete-pair states (see pairing_configurations.h), a transition of r^k (1-r)^(4-k) for k
// homologues switched over an interval of recombination fraction r, emissions read from each
// state's class at each marker, and the scaled forward and backward passes. The chain in which a
// parent's pairing may change between markers is in pairing_change_chain.h.
#pragma once
#include <algorithm>
#include <limits>

#include "pairing_configurations.h"

inline constexpr int hmm_states = pairing_states;

// ---- Transition ---------------------------------------------------------------------------------
// The five weights r^k (1-r)^(4-k) of k = 0..4 switched homologues (0^0 = 1). weight: 5 values.
void transition_weights(double r, double* weight);

// Applies the transition of one interval to v[16] in place: every bivalent keeps its homologue
// with chance 1 - r and switches with chance r, independently. The product over the four
// bivalents is r^k (1-r)^(4-k) for k switches, exactly the model's transition, because a change of
// one state bit is one switch (see pairing_configurations.h; a test checks it against the table).
// Inline: every pass calls it at every marker.
inline void hmm_transition(double* v, double r) {
    const double q = 1.0 - r;
    // the four bivalents in turn, each pass over fixed pairs of states so that it vectorises
    for (int s = 0; s < 8; ++s) {
        const double x = v[s], y = v[s + 8];
        v[s] = q * x + r * y;
        v[s + 8] = r * x + q * y;
    }
    for (int base = 0; base < 16; base += 8)
        for (int s = base; s < base + 4; ++s) {
            const double x = v[s], y = v[s + 4];
            v[s] = q * x + r * y;
            v[s + 4] = r * x + q * y;
        }
    for (int base = 0; base < 16; base += 4)
        for (int s = base; s < base + 2; ++s) {
            const double x = v[s], y = v[s + 2];
            v[s] = q * x + r * y;
            v[s + 2] = r * x + q * y;
        }
    for (int s = 0; s < 16; s += 2) {
        const double x = v[s], y = v[s + 1];
        v[s] = q * x + r * y;
        v[s + 1] = r * x + q * y;
    }
}

// The same transition as a 16 x 16 table of the five weights (the form the QTL genotype
// probabilities have always been computed in; it rounds differently, so each caller keeps its
// form): to[s] = sum over p of from[p] weight[switches[p][s]], p in order.
// from, to: 16 values; weight: 5; switches: 16 x 16 (configuration_tables::switches[c]).
void table_transition(const double* from, const double* weight, const int (*switches)[hmm_states], double* to);

// ---- Emission -----------------------------------------------------------------------------------
// The chance of a marker's score given a state depends only on the state's class there (its
// expected dosage, or its QTL genotype): e(m, k) = class_chance[m * chance_stride +
// state_class[m * class_stride + k]].
struct hmm_emission_source {
    const int* state_class = nullptr;   // per marker (class_stride apart; 0: the same for all): one class per state
    long class_stride = 0;
    const double* class_chance = nullptr;   // per marker (chance_stride apart): the chance of each class
    long chance_stride = 0;
};
// Rows from .. to-1 of the emissions of `states` states: e[m * states + k]. Inline: the passes
// fill their emissions as they go, 16 states at a time.
inline void hmm_emissions(const hmm_emission_source& source, int states, int from, int to, double* e) {
    for (int m = from; m < to; ++m) {
        const int* cls = source.state_class + m * source.class_stride;
        const double* chance = source.class_chance + m * source.chance_stride;
        double* row = e + static_cast<long>(m) * states;
        for (int k = 0; k < states; ++k) row[k] = chance[cls[k]];
    }
}

// v[k] *= e[k] for the `states` states; returns the sum of the products (the chance of the score
// given everything before it: the scale of a scaled pass). Inline: every pass calls it at every marker.
inline double hmm_emit(double* v, const double* e, int states = hmm_states) {
    double sum = 0.0;
    for (int k = 0; k < states; ++k) sum += v[k] *= e[k];
    return sum;
}

// ---- Forward and backward -----------------------------------------------------------------------
// A scaled pass divides each marker's values by their sum, or multiplies them by its inverse
// (faster; it rounds differently, so each caller keeps the one its values were computed with).
enum class hmm_rescale { by_inverse, by_division };

// One configuration's chain along `count` markers. The transition is the factored one (r set)
// or the table (weight and switches set).
struct hmm_chain {
    int count = 0;
    hmm_emission_source emission;
    const double* r = nullptr;        // count values: r[m] for the interval before marker m (r[0] unused)
    const double* weight = nullptr;   // or count x 5: transition_weights of that interval
    const int (*switches)[hmm_states] = nullptr;   // with weight: the switches between states
    hmm_rescale rescale = hmm_rescale::by_inverse;   // of markers 1 .. count-1 (marker 0 is divided)
};

// Scaled forward values: alpha[m] (count x 16) is the chance of each state at marker m given the
// scores of markers 0..m, each state starting with chance 1/16; scale[m] (count values) is the
// chance of marker m's score given those before it. The emissions are written to e (count x 16)
// 16 markers at a time, just before the pass reaches them. Returns the natural log likelihood.
// The likelihood of the markers so far only falls along the map (each scale is at most 1), so
// once it is below `floor` the pass stops and returns it: the rest of its values are not written.
double hmm_forward(const hmm_chain& chain, double* e, double* alpha, double* scale,
                   double floor = -std::numeric_limits<double>::infinity());

// The forward pass along a block of `count` markers as one operator: column s of t (16 x 16,
// t[16 s + u]) is the chance of each state u at the block's last marker, jointly with the
// block's scores, given state s just before its first marker (marker k's emissions in the row
// at e + 16 k, the transition of r[k] before marker k > 0), divided by exp of the returned value.
// So a start v is carried through the block by t v, and the block read backwards by the
// transpose (each transition is symmetric): the likelihood of a block put between forward values
// `before` and backward values `after` is exp(returned) (after . t before) one way and
// exp(returned) (before . t after) the other, whatever the slot.
double hmm_block_operator(double* t, int count, const double* e, const double* r);
// Backward values beta (count x 16): beta[m] is the chance of the scores after marker m given
// each state at m, in the scale of the forward pass (scale: its count values), so that
// sum_s alpha[m][s] beta[m][s] = 1 at every marker. With scale null, each marker's values are
// instead divided by their own sum before the transition is applied, and that sum is written to
// own_scale[m] (m >= 1; count values): log L = sum of log own_scale + log sum_s e[0][s] beta[0][s] / 16.
// e: count x 16, as the forward pass wrote it.
void hmm_backward(const hmm_chain& chain, const double* e, const double* scale, double* beta,
                  double* own_scale = nullptr);

// Expected number of switched homologues over one interval of fraction r, from the forward values
// a before it and the backward values b at the same marker (b = the transition applied to
// emission x backward after it, up to a scale): total = sum_s a(s) b(s) and x[bit] = sum_s a(s)
// b(s ^ 2^bit), bit = 0..3. The transition is a product over the four bivalents, each keeping its
// homologue with chance q = 1 - r; undoing one bivalent's part of b gives the backward values with
// that bivalent left free, so the chance that it switches is r (q X - r T) / ((1 - 2r) T), and no
// transition has to be applied here at all. Inline: the E-steps call it at every marker.
inline double expected_switches(double total, const double* x, double r) {
    if (!(total > 0.0)) return 0.0;
    const double q = 1.0 - r, inverse = 1.0 / total;
    double switched = 0.0;
    for (int k = 0; k < 4; ++k) switched += std::max(0.0, q * x[k] * inverse - r);
    return r * switched / (1.0 - 2.0 * r);
}
