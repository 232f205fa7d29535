// Emissions of the genotype model's states at a run of markers, from each state's class and the
// chance of the marker's score for each class.
#include "hidden_markov_model.h"

void hmm_emissions(const hmm_emission_source& source, int states, int from, int to, double* e) {
    for (int m = from; m < to; ++m) {
        const int* cls = source.state_class + m * source.class_stride;
        const double* chance = source.class_chance + m * source.chance_stride;
        double* row = e + static_cast<long>(m) * states;
        for (int k = 0; k < states; ++k) row[k] = chance[cls[k]];
    }
}
