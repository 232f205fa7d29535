// The genotype model with changes of pairing: with chance `change` per interval each parent's
// pairing changes after the bivalents' switches, the gamete keeping its two homologues (they lie
// in different bivalents of exactly one other pairing, so the move is determined). A parent whose
// homologues change partners along the chromosome (a quadrivalent) transmits a gamete that one
// fixed pairing cannot explain; a fixed pairing reads it as extra switches. The nine
// configurations then form one chain of 9 x 16 states (state c * 16 + s); with change 0 it is the
// fixed model exactly.
#pragma once
#include "hidden_markov_model.h"

// The chance of a change over an interval of fraction r: none where r is 0 (markers at one place:
// a homologue changes partners somewhere along the chromosome, never between two markers that no
// crossover parts), `change` elsewhere.
inline double interval_change(double r, double change) { return r > 0.0 ? change : 0.0; }

inline constexpr int chain_states = pairing_configuration_count * hmm_states;

// partner[p][x]: state x with parent p's pairing changed and its gamete kept; both[x]: with both
// parents' changed (the two changes touch different parts of the state, so their order does not
// matter).
struct change_tables {
    int partner[2][chain_states];
    int both[chain_states];
};
// Built once, never changed.
const change_tables& pairing_changes();

// Sums over the 144 states are taken in eight interleaved parts, added up in a fixed order: the
// same result every time, and the parts run side by side.
inline constexpr int chain_lanes = 8;
inline double lane_total(const double* part) {
    return ((part[0] + part[1]) + (part[2] + part[3])) + ((part[4] + part[5]) + (part[6] + part[7]));
}

// Scaled forward values alpha and backward values beta (count x 144 each, in the forward's scale),
// the forward values of marker m-1 after the switches of the interval before m, before the changes
// (switched, count x 144; row 0 unused), and the scales (count values); returns the natural log
// likelihood. Every configuration starts with chance 1/9, every state within it 1/16.
// e: count x 144 emissions; r: count values (r[m] before marker m). The chance of a change over
// the interval before m is interval_change(r[m], change).
double pairing_change_passes(int count, const double* e, const double* r, double change, double* alpha,
                             double* beta, double* switched, double* scale);

// Expected changes of pairing (both parents) over the interval before marker m+1, given that the
// sum over the states of alpha beta at marker m is `total` (> 0): from the passes' switched[m+1],
// e[m+1], beta[m+1] and scale[m+1].
double expected_pairing_changes(const double* switched_next, const double* e_next, const double* beta_next,
                                double scale_next, double change, double total);
