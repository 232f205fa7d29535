// Scaled backward pass of the genotype model along one configuration's markers.
#include <algorithm>

#include "hidden_markov_model.h"

namespace {
constexpr int S = hmm_states;
}  // namespace

// Rows are filled from the last marker back to the first. Row m-1 comes from row m, marker m's
// emissions and the transition of interval m, so e must hold all count rows.
void hmm_backward(const hmm_chain& chain, const double* e, const double* scale, double* beta, double* own_scale) {
    const int count = chain.count;
    if (count == 0) return;
    // No scores follow the last marker, so each of its 16 states gets 1.
    std::fill(beta + static_cast<long>(count - 1) * S, beta + static_cast<long>(count) * S, 1.0);
    // one loop per form, so that none holds a choice
    if (chain.weight) {
        // the table form: the transition's weight times emission times backward, then the scale
        for (int m = count - 1; m >= 1; --m) {
            const double* after = beta + static_cast<long>(m) * S;
            const double* em = e + static_cast<long>(m) * S;
            double* cur = beta + static_cast<long>(m - 1) * S;
            const double* t = chain.weight + 5L * m;
            for (int s = 0; s < S; ++s) {
                double acc = 0.0;
                // chain.switches[s][q] is the number of homologues switched between states s and
                // q, which picks r^k (1-r)^(4-k) from interval m's five weights.
                for (int q = 0; q < S; ++q) acc += t[chain.switches[s][q]] * em[q] * after[q];
                cur[s] = acc / scale[m];
            }
        }
    } else if (scale) {
        for (int m = count - 1; m >= 1; --m) {
            const double* after = beta + static_cast<long>(m) * S;
            const double* em = e + static_cast<long>(m) * S;
            double* cur = beta + static_cast<long>(m - 1) * S;
            const double scale_m = scale[m];
            // Dividing by marker m's forward scale keeps sum_s alpha[m-1][s] beta[m-1][s] equal to
            // 1.
            for (int s = 0; s < S; ++s) cur[s] = em[s] * after[s] / scale_m;
            hmm_transition(cur, chain.r[m]);
        }
    } else {
        for (int m = count - 1; m >= 1; --m) {
            const double* after = beta + static_cast<long>(m) * S;
            const double* em = e + static_cast<long>(m) * S;
            double* cur = beta + static_cast<long>(m - 1) * S;
            double sum = 0.0;
            for (int s = 0; s < S; ++s) sum += cur[s] = em[s] * after[s];
            // own_scale[0] is never written; the likelihood takes marker 0 from its emissions and
            // beta[0] instead.
            own_scale[m] = sum;
            for (int s = 0; s < S; ++s) cur[s] /= sum;
            hmm_transition(cur, chain.r[m]);
        }
    }
}
