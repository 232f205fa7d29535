// The chain of changing pairings with double-reduced gametes: each parent's 16 parts and an
// interval's table of them, the scaled forward and backward passes over the 256 states of a pair
// of parts, and the counts EM takes over an interval.
#include "double_reduction_chain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int P = parent_parts;
constexpr int B = bivalent_parts;
constexpr int D = first_reduced_part;
constexpr int X = reduction_states;

constexpr int pairs[paired_parts][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

parent_part_tables make_parts() {
    const qtl_genotype_tables tables = make_qtl_genotype_tables();
    const configuration_tables& conf = pairing_configurations();
    parent_part_tables t{};
    for (int k = 0; k < 3; ++k)
        for (int a = 0; a < 4; ++a) {
            const int* h = tables.homologues[conf.genotype[3 * k][4 * a]];
            t.homologue[4 * k + a][0] = h[0] - 1;
            t.homologue[4 * k + a][1] = h[1] - 1;
        }
    for (int j = 0; j < paired_parts; ++j) {
        t.homologue[B + j][0] = pairs[j][0];
        t.homologue[B + j][1] = pairs[j][1];
    }
    for (int h = 0; h < 4; ++h) t.homologue[D + h][0] = t.homologue[D + h][1] = h;
    return t;
}

// Pairing k holds homologue 0 with 1 + k and the other two together: u's partner there.
int partner(int k, int u) {
    if (u == 0) return 1 + k;
    if (u == 1 + k) return 0;
    for (int h = 1; h < 4; ++h)
        if (h != u && h != 1 + k) return h;
    return -1;
}

// The pairing that holds p and q together.
int pairing_of(int p, int q) {
    for (int k = 0; k < 3; ++k)
        if (partner(k, p) == q) return k;
    return -1;
}

// The part of gamete {p, q} in pairing k: bivalent, or paired when k holds p with q; p == q:
// double reduced.
int part_in(const parent_part_tables& t, int k, int p, int q) {
    if (p == q) return D + p;
    if (partner(k, p) == q) {
        for (int j = 0; j < paired_parts; ++j)
            if ((pairs[j][0] == p && pairs[j][1] == q) || (pairs[j][0] == q && pairs[j][1] == p)) return B + j;
    }
    for (int a = 0; a < 4; ++a) {
        const int* h = t.homologue[4 * k + a];
        if ((h[0] == p && h[1] == q) || (h[0] == q && h[1] == p)) return 4 * k + a;
    }
    return -1;
}

void add(parent_interval& t, int from, int to, double chance, double crossings, double changes, double chances) {
    t.move[from][to] += chance;
    t.crossings[from][to] += chance * crossings;
    t.changes[from][to] += chance * changes;
    t.chances[from][to] += chance * chances;
}

// The gamete {p, q} in pairing k (p and q in different bivalents of k, or paired with each other,
// or p == q), reached from part `from` with chance `chance` by `crossings` crossovers; unless
// double reduced, it then changes to either other pairing with chance change / 2 each.
void reach(const parent_part_tables& parts, parent_interval& t, int from, int k, int p, int q, double chance,
           int crossings, double change) {
    if (p == q) {
        add(t, from, D + p, chance, crossings, 0.0, 0.0);
        return;
    }
    add(t, from, part_in(parts, k, p, q), chance * (1.0 - change), crossings, 0.0, 1.0);
    for (int other = 0; other < 3; ++other)
        if (other != k) add(t, from, part_in(parts, other, p, q), chance * change / 2.0, crossings, 1.0, 1.0);
}

}  // namespace

const parent_part_tables& parent_parts_table() {
    static const parent_part_tables t = make_parts();
    return t;
}

void parent_interval_tables(double r, double change, parent_interval& t) {
    const parent_part_tables& parts = parent_parts_table();
    t = parent_interval{};
    // r 0: markers at one place, with no crossover and no change (see interval_change)
    t.still = !(r > 0.0);
    if (t.still) {
        for (int i = 0; i < P; ++i) t.move[i][i] = 1.0;
        return;
    }
    const double stay = 1.0 - r;
    for (int i = 0; i < P; ++i) {
        const int u = parts.homologue[i][0], v = parts.homologue[i][1];
        if (i < B) {
            // each chromatid stays or crosses onto its homologue's partner in pairing k, apart
            const int k = i / 4;
            const int u_to = partner(k, u), v_to = partner(k, v);
            reach(parts, t, i, k, u, v, stay * stay, 0, change);
            reach(parts, t, i, k, u_to, v, r * stay, 1, change);
            reach(parts, t, i, k, u, v_to, stay * r, 1, change);
            reach(parts, t, i, k, u_to, v_to, r * r, 2, change);
            continue;
        }
        if (i < D) {
            // the two chromatids cross with each other's homologue: a chiasma between u and v takes
            // in u's chromatid, v's, or both (1/4 of them: the two swap, and nothing shows)
            const int k = pairing_of(u, v);
            reach(parts, t, i, k, u, v, 1.0 - 1.5 * r, 0, change);
            reach(parts, t, i, k, v, v, 0.5 * r, 1, change);
            reach(parts, t, i, k, u, u, 0.5 * r, 1, change);
            reach(parts, t, i, k, v, u, 0.5 * r, 2, change);
            continue;
        }
        // double reduced: both chromatids cross onto the same partner x, 1/3 each
        add(t, i, i, stay * stay, 0.0, 0.0, 0.0);
        for (int x = 0; x < 4; ++x) {
            if (x == u) continue;
            const int k = pairing_of(u, x);
            reach(parts, t, i, k, u, x, 2.0 * r * stay / 3.0, 1, change);
            add(t, i, D + x, r * r / 3.0, 2.0, 0.0, 0.0);
        }
    }
}

void parent_start(double paired, double reduced, double* part) {
    for (int i = 0; i < P; ++i) part[i] = i < B ? (1.0 - paired - reduced) / B : i < D ? paired / paired_parts : reduced / 4.0;
}

namespace {

// The moves a table can hold (those of chance > 0 for some r and change): per part, the parts it
// can move to. Fewer than half of the 22 x 22, so the passes step over the rest.
struct table_pattern {
    int count[P];
    int to[P][P];
    int pairs;                // moves in all
    int from_of[P * P], to_of[P * P];
};
const table_pattern& pattern() {
    static const table_pattern t = [] {
        parent_interval any;
        parent_interval_tables(0.1, 0.1, any);
        table_pattern p{};
        for (int i = 0; i < P; ++i)
            for (int j = 0; j < P; ++j)
                if (any.move[i][j] != 0.0) {
                    p.to[i][p.count[i]++] = j;
                    p.from_of[p.pairs] = i;
                    p.to_of[p.pairs++] = j;
                }
        return p;
    }();
    return t;
}

// to[.] += w from[.] over one row of 22.
inline void add_times(double* __restrict to, const double* __restrict from, double w) {
#pragma GCC unroll 1
    for (int l = 0; l < P; ++l) to[l] += w * from[l];
}

// to = table^T from, 22 x 22 each (to[j][.] = sum_i table[i][j] from[i][.]): a parent's move
// applied forward to the rows.
inline void forward_rows(const double (*__restrict table)[P], const double* __restrict from, double* __restrict to) {
    const table_pattern& p = pattern();
    std::fill(to, to + X, 0.0);
    for (int i = 0; i < P; ++i)
        for (int k = 0; k < p.count[i]; ++k) {
            const int j = p.to[i][k];
            add_times(to + j * P, from + i * P, table[i][j]);
        }
}

// to = table from (to[i][.] = sum_j table[i][j] from[j][.]): a parent's move applied backward to
// the rows.
inline void backward_rows(const double (*__restrict table)[P], const double* __restrict from, double* __restrict to) {
    const table_pattern& p = pattern();
    for (int i = 0; i < P; ++i) {
        double row[P] = {};
        for (int k = 0; k < p.count[i]; ++k) {
            const int j = p.to[i][k];
            add_times(row, from + j * P, table[i][j]);
        }
        std::copy(row, row + P, to + i * P);
    }
}

inline void transpose(const double* __restrict from, double* __restrict to) {
    for (int i = 0; i < P; ++i)
        for (int j = 0; j < P; ++j) to[j * P + i] = from[i * P + j];
}

}  // namespace

double double_reduction_passes(int count, const double* e, const parent_interval* interval, const double* prior,
                               double* alpha, double* beta, double* carried, double* applied, double* scale) {
    const int M = count;
    double log_l = 0.0;
    double turned[X], moved[X];
    for (int m = 0; m < M; ++m) {
        double* cur = alpha + static_cast<std::size_t>(m) * X;
        const double* em = e + static_cast<std::size_t>(m) * X;
        if (m == 0) {
            for (int i = 0; i < P; ++i)
                for (int j = 0; j < P; ++j) cur[i * P + j] = prior[i] * prior[j];
        } else if (interval[m].still) {
            std::copy(cur - X, cur, cur);
        } else {
            // alpha[m] = table^T alpha[m-1] table: parent 2's part (the columns, turned into rows)
            // first, then parent 1's
            double* c = carried + static_cast<std::size_t>(m) * X;
            transpose(cur - X, turned);
            forward_rows(interval[m].move, turned, moved);
            transpose(moved, c);
            forward_rows(interval[m].move, c, cur);
        }
        double sum = 0.0;
        for (int x = 0; x < X; ++x) sum += cur[x] *= em[x];
        scale[m] = sum;
        const double inverse = 1.0 / sum;
        for (int x = 0; x < X; ++x) cur[x] *= inverse;
        log_l += std::log(sum);
    }
    // beta[m-1] = table (e[m] beta[m] / scale[m]) table^T: parent 1's part, then parent 2's
    std::fill(beta + static_cast<std::size_t>(M - 1) * X, beta + static_cast<std::size_t>(M) * X, 1.0);
    for (int m = M - 1; m >= 1; --m) {
        const double* after = beta + static_cast<std::size_t>(m) * X;
        const double* em = e + static_cast<std::size_t>(m) * X;
        const double inverse = 1.0 / scale[m];
        double y[X];
        for (int x = 0; x < X; ++x) y[x] = em[x] * after[x] * inverse;
        if (interval[m].still) {
            std::copy(y, y + X, beta + static_cast<std::size_t>(m - 1) * X);
            continue;
        }
        double* u = applied + static_cast<std::size_t>(m) * X;
        backward_rows(interval[m].move, y, moved);
        transpose(moved, u);
        backward_rows(interval[m].move, u, turned);
        transpose(turned, beta + static_cast<std::size_t>(m - 1) * X);
    }
    return log_l;
}

interval_counts double_reduction_counts(const double* alpha_m, const double* carried_next, const double* applied_next,
                                        const double* e_next, const double* beta_next, double scale_next,
                                        const parent_interval& t, double total) {
    // The chance of a move i1 -> j1 of parent 1 is sum over parent 2's moves of alpha(i1, i2)
    // table(i2, j2) y(j1, j2) = sum_j2 carried(i1, j2) y(j1, j2); that of parent 2's i2 -> j2 is
    // sum_i1 alpha(i1, i2) (table y)(i1, j2) = sum_i1 alpha^T(i2, i1) applied(j2, i1). Each count
    // is its table summed against these, over the moves a table can hold.
    const table_pattern& p = pattern();
    const double inverse = 1.0 / scale_next;
    double y[X], alpha_t[X];
    for (int x = 0; x < X; ++x) y[x] = e_next[x] * beta_next[x] * inverse;
    transpose(alpha_m, alpha_t);
    interval_counts n;
    for (int k = 0; k < p.pairs; ++k) {
        const int i = p.from_of[k], j = p.to_of[k];
        const double* __restrict c = carried_next + i * P;
        const double* __restrict yj = y + j * P;
        const double* __restrict a = alpha_t + i * P;
        const double* __restrict u = applied_next + j * P;
        double both = 0.0;
        for (int l = 0; l < P; ++l) both += c[l] * yj[l] + a[l] * u[l];
        n.crossings += t.crossings[i][j] * both;
        n.changes += t.changes[i][j] * both;
        n.chances += t.chances[i][j] * both;
    }
    const double inverse_total = 1.0 / total;
    n.crossings *= inverse_total;
    n.changes *= inverse_total;
    n.chances *= inverse_total;
    return n;
}
