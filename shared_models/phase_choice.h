// Ranking of a pair's configurations by likelihood and the choice of the most likely phase.
#pragma once

// Two log-likelihoods count as equal when they differ by at most 1e-9 x max(1, |l1|):
// mathematically tied configurations differ only in the last bits of their sums.
bool likelihood_greater(double a, double b);

// order[0..count-1] receives positions 0..count-1 in decreasing l1: for each position p in
// turn, the first of positions p..count-1 with the largest l1 is exchanged into p.
void rank_configurations(const double* l1, int count, int* order);

struct phase_choice {
    int chosen = -1;      // position in order of the chosen configuration, -1 if none
    int runner_up = -1;   // position of the runner-up, -1 if none
};

// The chosen configuration is the first in ranked order whose mle is at most 0.5; the
// runner-up the first after it with mle at most 0.5.
phase_choice choose_phase(const int* order, const double* mle, int count);
