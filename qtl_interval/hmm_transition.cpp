// The transition of the genotype model over one interval: its five weights, and the weights
// applied as a 16 x 16 table.
#include <cmath>

#include "hidden_markov_model.h"

void transition_weights(double r, double* weight) {
    for (int k = 0; k <= 4; ++k) weight[k] = std::pow(r, k) * std::pow(1.0 - r, 4 - k);
}

void table_transition(const double* from, const double* weight, const int (*switches)[hmm_states], double* to) {
    for (int s = 0; s < hmm_states; ++s) {
        double acc = 0.0;
        for (int p = 0; p < hmm_states; ++p) acc += from[p] * weight[switches[p][s]];
        to[s] = acc;
    }
}
