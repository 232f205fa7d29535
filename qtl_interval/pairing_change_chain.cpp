// The chain of the nine pairing configurations joined by changes of pairing: its tables, its
// scaled forward and backward passes, and the expected changes over an interval.
#include "pairing_change_chain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int S = hmm_states;
constexpr int C = pairing_configuration_count;
constexpr int CS = chain_states;
constexpr int lanes = chain_lanes;

change_tables make_change_tables() {
    const configuration_tables& conf = pairing_configurations();
    change_tables t{};
    for (int c = 0; c < C; ++c)
        for (int s = 0; s < S; ++s)
            for (int p = 0; p < 2; ++p) {
                // the other parent's pairing and gamete stay; this parent's gamete (its part of the
                // genotype) stays, in another pairing
                int found = -1;
                for (int d = 0; d < C; ++d) {
                    const bool same_other = p == 0 ? d % 3 == c % 3 : d / 3 == c / 3;
                    const bool other_own = p == 0 ? d / 3 != c / 3 : d % 3 != c % 3;
                    if (!same_other || !other_own) continue;
                    for (int u = 0; u < S; ++u) {
                        const bool kept = p == 0 ? (u & 3) == (s & 3) : (u >> 2) == (s >> 2);
                        if (kept && conf.genotype[d][u] == conf.genotype[c][s]) found = d * S + u;
                    }
                }
                t.partner[p][c * S + s] = found;
            }
    for (int x = 0; x < CS; ++x) t.both[x] = t.partner[0][t.partner[1][x]];
    return t;
}

// Applies P1's pairing changes to v[144] (into w). The change moves the four states of P2's gamete
// pairs together (s = 4a + b keeps b), so it moves runs of four.
inline void change_first_parent(const double* v, double* w, double change, const change_tables& t) {
    const double keep = 1.0 - change;
    for (int x = 0; x < CS; x += 4) {
        const double* from = v + t.partner[0][x];
        for (int b = 0; b < 4; ++b) w[x + b] = keep * v[x + b] + change * from[b];
    }
}

}  // namespace

const change_tables& pairing_changes() {
    static const change_tables t = make_change_tables();
    return t;
}

double pairing_change_passes(int count, const double* e, const double* r, double change, double* alpha,
                             double* beta, double* switched, double* scale) {
    const change_tables& t = pairing_changes();
    const int M = count;
    double* a = alpha;
    double log_l = 0.0;
    for (int m = 0; m < M; ++m) {
        double* cur = a + static_cast<std::size_t>(m) * CS;
        const double* em = e + static_cast<std::size_t>(m) * CS;
        double part[lanes] = {};
        if (m == 0) {
            std::fill(cur, cur + CS, 1.0 / CS);
            for (int x = 0; x < CS; x += lanes)
                for (int j = 0; j < lanes; ++j) part[j] += cur[x + j] *= em[x + j];
        } else {
            // switches, P1's changes, then P2's changes with the emissions
            double* sw = switched + static_cast<std::size_t>(m) * CS;
            std::copy(cur - CS, cur, sw);
            for (int c = 0; c < C; ++c) hmm_transition(sw + c * S, r[m]);
            double first[CS];
            const double here = interval_change(r[m], change);
            change_first_parent(sw, first, here, t);
            const double keep = 1.0 - here;
            for (int x = 0; x < CS; x += lanes)
                for (int j = 0; j < lanes; ++j) {
                    const double v = (keep * first[x + j] + here * first[t.partner[1][x + j]]) * em[x + j];
                    cur[x + j] = v;
                    part[j] += v;
                }
        }
        const double sum = lane_total(part);
        scale[m] = sum;
        const double inverse = 1.0 / sum;
        for (int x = 0; x < CS; ++x) cur[x] *= inverse;
        log_l += std::log(sum);
    }
    // backward: b[m-1] = switches(changes(e[m] b[m])) / scale[m], both parts symmetric
    double* b = beta;
    std::fill(b + static_cast<std::size_t>(M - 1) * CS, b + static_cast<std::size_t>(M) * CS, 1.0);
    for (int m = M - 1; m >= 1; --m) {
        const double* after = b + static_cast<std::size_t>(m) * CS;
        const double* em = e + static_cast<std::size_t>(m) * CS;
        double* cur = b + static_cast<std::size_t>(m - 1) * CS;
        const double here = interval_change(r[m], change);
        const double inverse = 1.0 / scale[m], keep = 1.0 - here;
        double y[CS], first[CS];
        for (int x = 0; x < CS; ++x) y[x] = em[x] * after[x] * inverse;
        change_first_parent(y, first, here, t);
        for (int x = 0; x < CS; ++x) cur[x] = keep * first[x] + here * first[t.partner[1][x]];
        for (int c = 0; c < C; ++c) hmm_transition(cur + c * S, r[m]);
    }
    return log_l;
}

double expected_pairing_changes(const double* switched_next, const double* e_next, const double* beta_next,
                                double scale_next, double change, double total) {
    // From the states after the switches (A) and the backward values before the changes (y), P1
    // changes with chance change x sum_u A(u) y1(partner0 u) / total, y1 = y with P2's changes
    // applied: y1(partner0 u) = keep y(partner0 u) + change y(both u). With the same for P2, the
    // expected changes of the interval are
    //   change (keep sum A(u) (y(partner0 u) + y(partner1 u)) + 2 change sum A(u) y(both u)) / total.
    const change_tables& t = pairing_changes();
    const double* A = switched_next;
    double y[CS];
    const double inverse = 1.0 / scale_next;
    for (int x = 0; x < CS; ++x) y[x] = e_next[x] * beta_next[x] * inverse;
    const double keep = 1.0 - change;
    double one[lanes] = {}, two[lanes] = {};
    for (int x0 = 0; x0 < CS; x0 += lanes)
        for (int j = 0; j < lanes; ++j) {
            const int x = x0 + j;
            one[j] += A[x] * (y[t.partner[0][x]] + y[t.partner[1][x]]);
            two[j] += A[x] * y[t.both[x]];
        }
    return change * (keep * lane_total(one) + 2.0 * change * lane_total(two)) / total;
}
