// The chain of changing pairings (pairing_change_chain.h) with double-reduced gametes. Where a
// parent's homologues form a quadrivalent, a segment of the chromosome may pair the two homologues
// the gamete carries with each other (the gamete then came from two centromeres that were paired
// near them); a crossover between those two moves one chromatid onto the other's homologue, and the
// gamete holds that homologue twice: it is double reduced. A crossover of either chromatid of a
// double-reduced gamete onto its homologue's partner ends it.
//
// Each parent's part of a state is one of 22:
// - 0-11, a bivalent gamete 4 k + a: pairing k, gamete a (its homologues in different bivalents),
//   as in pairing_configurations.h;
// - 12-17, a paired gamete: its two homologues paired with each other (pairs 01 02 03 12 13 23);
// - 18-21, a double-reduced gamete of homologue 0-3.
// A state of the family is a pair of parts, X = 22 i1 + i2, so 484 states; the parents' gametes are
// independent, and an interval's transition is the product of one 22 x 22 table per parent (the
// two parents share it).
//
// Over an interval of fraction r each of a gamete's two chromatids crosses over with chance r,
// onto its homologue's partner:
// - a bivalent gamete {u, v}: u's chromatid moves to u's partner in pairing k, v's to v's (the
//   chain without double reduction);
// - a paired gamete {u, v}: a chiasma between u and v takes in one of u's two chromatids and one
//   of v's, so of the crossovers of the gamete's chromatids half come in pairs from one chiasma
//   (they swap homologues, and nothing shows): {v, v} or {u, u} (double reduced) with chance r / 2
//   each, {v, u} with two crossovers with chance r / 2, else unchanged;
// - a double-reduced gamete {h, h}: its homologue's partner is any of the other three (1/3 each)
//   and both chromatids cross onto the same one x: {h, x} is then a paired gamete, {x, x} double
//   reduced after both;
// then a bivalent or paired gamete changes its pairing with chance `change`: to either of the two
// other pairings, 1/2 each, in which its homologues are a bivalent or a paired gamete as the
// pairing has them. So r stays the chance of a crossover per chromatid, whatever the gamete: a
// map fitted with it counts the crossovers into and out of double reduction as the crossovers
// they are, and double reduction comes only where a quadrivalent could make it.
#pragma once
#include "hidden_markov_model.h"
#include "pairing_change_chain.h"

inline constexpr int parent_parts = 22;
inline constexpr int bivalent_parts = 12;      // parts 0-11
inline constexpr int paired_parts = 6;         // parts 12-17
inline constexpr int first_reduced_part = 18;  // parts 18-21
inline constexpr int reduction_states = parent_parts * parent_parts;

// homologue[i][0..1]: the homologues (0-3) of part i's gamete (both the same for i >= 18).
struct parent_part_tables {
    int homologue[parent_parts][2];
};
// Built once, never changed.
const parent_part_tables& parent_parts_table();

// One interval's transition of a parent's part and what EM counts over it, each from row to
// column: the chance of the move, and that chance times the crossovers of the move (both
// chromatids), its changes of pairing, and the moves in which the pairing could change (those
// that end in a gamete that is not double reduced).
struct parent_interval {
    double move[parent_parts][parent_parts];
    double crossings[parent_parts][parent_parts];
    double changes[parent_parts][parent_parts];
    double chances[parent_parts][parent_parts];
    bool still;   // r = 0 (markers at one place): no crossover and no change, every part stays
};
// The chance of a change over the interval is interval_change(r, change).
void parent_interval_tables(double r, double change, parent_interval& t);

// The chance of each part at the first marker: paired gametes `paired` / 6 each, double-reduced
// ones `reduced` / 4 each, the bivalent ones the rest, 1/12 each. part: 22 values.
void parent_start(double paired, double reduced, double* part);

// Scaled forward values alpha and backward values beta (count x 484 each, in the forward's scale)
// and the scales (count values); returns the natural log likelihood. Kept for the counts: the
// forward values of marker m-1 carried through parent 2's table only (carried, row m), and
// parent 1's table applied to the emission x backward values of marker m divided by its scale,
// transposed (applied, row m: applied[j2][i1]); both count x 484, row 0 unused, and the rows of
// a still interval not written (it has nothing to count). interval[m] is the table of the
// interval before marker m (interval[0] unused); start: 22 values (parent_start). e: count x 484
// emissions.
double double_reduction_passes(int count, const double* e, const parent_interval* interval, const double* start,
                               double* alpha, double* beta, double* carried, double* applied, double* scale);

// What EM counts over the interval before marker m+1 (m >= 0), both parents together, given the
// passes' values (alpha_m: alpha row m; carried_next, applied_next: rows m+1) and the total
// sum_X alpha[m][X] beta[m][X] (> 0): expected crossovers, changes of pairing and moves that could
// change it. Not for a still interval: its counts are all 0.
struct interval_counts {
    double crossings = 0.0, changes = 0.0, chances = 0.0;
};
interval_counts double_reduction_counts(const double* alpha_m, const double* carried_next, const double* applied_next,
                                        const double* e_next, const double* beta_next, double scale_next,
                                        const parent_interval& interval, double total);
