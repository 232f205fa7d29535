// Scaled forward pass of the genotype model along one configuration's markers, and its log likelihood.
#include <algorithm>
#include <cmath>

#include "hidden_markov_model.h"

namespace {

constexpr int S = hmm_states;
// emissions are written this many markers at a time, so that a pass that stops early fills few
constexpr int emission_block = 16;

// The pass with the form of the transition and of the rescaling fixed, so that the loop over the
// markers holds no choice.
template <bool table, bool divide>
double forward_pass(const hmm_chain& chain, double* e, double* alpha, double* scale, double floor) {
    const int count = chain.count;
    hmm_emissions(chain.emission, S, 0, std::min(count, emission_block), e);
    double* a = alpha;
    double sum = 0.0;
    for (int s = 0; s < S; ++s) sum += a[s] = e[s] / S;
    scale[0] = sum;
    for (int s = 0; s < S; ++s) a[s] /= sum;
    // the scales are multiplied up and their logarithm taken every 16 markers: each lies between
    // the smallest emission and 1, so 16 of them cannot underflow
    double log_l = 0.0, product = sum;
    for (int m = 1; m < count; ++m) {
        if ((m & 15) == 0) hmm_emissions(chain.emission, S, m, std::min(count, m + emission_block), e);
        double* cur = a + static_cast<long>(m) * S;
        if constexpr (table) {
            table_transition(cur - S, chain.weight + 5L * m, chain.switches, cur);
        } else {
            std::copy(cur - S, cur, cur);
            hmm_transition(cur, chain.r[m]);
        }
        sum = hmm_emit(cur, e + static_cast<long>(m) * S);
        scale[m] = sum;
        if constexpr (divide) {
            for (int s = 0; s < S; ++s) cur[s] /= sum;
        } else {
            const double inverse = 1.0 / sum;
            for (int s = 0; s < S; ++s) cur[s] *= inverse;
        }
        product *= sum;
        if ((m & 15) == 0) {
            log_l += std::log(product);
            product = 1.0;
            if (log_l < floor) return log_l;
        }
    }
    return log_l + std::log(product);
}

}  // namespace

double hmm_forward(const hmm_chain& chain, double* e, double* alpha, double* scale, double floor) {
    if (chain.count == 0) return 0.0;
    const bool divide = chain.rescale == hmm_rescale::by_division;
    if (chain.weight)
        return divide ? forward_pass<true, true>(chain, e, alpha, scale, floor)
                      : forward_pass<true, false>(chain, e, alpha, scale, floor);
    return divide ? forward_pass<false, true>(chain, e, alpha, scale, floor)
                  : forward_pass<false, false>(chain, e, alpha, scale, floor);
}

double hmm_block_operator(double* t, int count, const double* e, const double* r) {
    std::fill(t, t + S * S, 0.0);
    for (int s = 0; s < S; ++s) t[s * S + s] = 1.0;
    double log_t = 0.0;
    for (int k = 0; k < count; ++k) {
        double sum = 0.0;
        for (int s = 0; s < S; ++s) {
            double* column = t + s * S;
            if (k > 0) hmm_transition(column, r[k]);
            sum += hmm_emit(column, e + static_cast<std::size_t>(k) * S);
        }
        if (!(sum > 0.0)) return -std::numeric_limits<double>::infinity();
        const double inverse = 1.0 / sum;
        for (int u = 0; u < S * S; ++u) t[u] *= inverse;
        log_t += std::log(sum);
    }
    return log_t;
}
