// The multipoint model with double-reduced gametes: each parent's interval table against the
// tests' own statement of the chain, the E-step against the sum over every path of three markers,
// the chain without its new gametes against the fixed pairing, and EM recovering the chain's
// rates from a family drawn from it.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "double_reduction_chain.h"
#include "multipoint_model.h"
#include "random_marker_phases.h"
#include "wrong_call_rule.h"

namespace {

constexpr int P = parent_parts;
constexpr int X = reduction_states;

// The three pairings of a parent's homologues 0-3, as bivalents.
constexpr int pairings[3][2][2] = {{{0, 1}, {2, 3}}, {{0, 2}, {1, 3}}, {{0, 3}, {1, 2}}};
int mate(int k, int h) {
    for (const auto& b : pairings[k]) {
        if (b[0] == h) return b[1];
        if (b[1] == h) return b[0];
    }
    return -1;
}
bool same(const int* h, int p, int q) { return (h[0] == p && h[1] == q) || (h[0] == q && h[1] == p); }

// The part of gamete {p, q} in pairing k: double reduced (18 + p), paired (12-17) when k pairs p
// with q, else the bivalent part 4 k + a with those homologues.
int part(int k, int p, int q) {
    const parent_part_tables& t = parent_parts_table();
    if (p == q) return first_reduced_part + p;
    const int from = mate(k, p) == q ? bivalent_parts : 4 * k, to = mate(k, p) == q ? first_reduced_part : 4 * k + 4;
    for (int i = from; i < to; ++i)
        if (same(t.homologue[i], p, q)) return i;
    return -1;
}

// The tests' statement of one interval of a parent (fraction r, chance c of a change of
// pairing): per move the chance, and the chance times its crossovers and its changes.
struct reference_table {
    double move[P][P] = {}, crossings[P][P] = {}, changes[P][P] = {};
};
reference_table reference(double r, double c) {
    const parent_part_tables& t = parent_parts_table();
    reference_table ref;
    // the gamete {p, q} of pairing k after `n` crossovers with chance w; then its pairing may change
    auto land = [&](int from, int k, int p, int q, double w, int n) {
        if (p == q) {
            ref.move[from][part(k, p, q)] += w;
            ref.crossings[from][part(k, p, q)] += w * n;
            return;
        }
        for (int to_k = 0; to_k < 3; ++to_k) {
            const double share = to_k == k ? 1.0 - c : c / 2.0;
            const int j = part(to_k, p, q);
            ref.move[from][j] += w * share;
            ref.crossings[from][j] += w * share * n;
            ref.changes[from][j] += to_k == k ? 0.0 : w * share;
        }
    };
    for (int i = 0; i < P; ++i) {
        const int p = t.homologue[i][0], q = t.homologue[i][1];
        if (i < bivalent_parts) {
            // both chromatids cross onto their mates, each with chance r, independently
            const int k = i / 4;
            for (int cp = 0; cp < 2; ++cp)
                for (int cq = 0; cq < 2; ++cq)
                    land(i, k, cp ? mate(k, p) : p, cq ? mate(k, q) : q, (cp ? r : 1 - r) * (cq ? r : 1 - r), cp + cq);
        } else if (i < first_reduced_part) {
            // p and q mates: of a chiasma between them, the gamete's chromatids are in one,
            // the other, or both
            int k = 0;
            while (mate(k, p) != q) ++k;
            land(i, k, p, q, 1 - 1.5 * r, 0);
            land(i, k, q, q, r / 2, 1);
            land(i, k, p, p, r / 2, 1);
            land(i, k, q, p, r / 2, 2);
        } else {
            // both chromatids of p: a mate x among the other three
            for (int x = 0; x < 4; ++x) {
                if (x == p) continue;
                int k = 0;
                while (mate(k, p) != x) ++k;
                land(i, k, p, p, (1 - r) * (1 - r) / 3, 0);
                land(i, k, p, x, 2 * r * (1 - r) / 3, 1);
                land(i, k, x, x, r * r / 3, 2);
            }
        }
    }
    return ref;
}

// The dosage of part i of a parent at a marker with that parent's codes (2: carries the allele).
int part_dosage(const int* codes, int i) {
    const parent_part_tables& t = parent_parts_table();
    return (codes[t.homologue[i][0]] == 2) + (codes[t.homologue[i][1]] == 2);
}

}  // namespace

TEST(DoubleReduction, IntervalTablesAreTheChain) {
    for (const double r : {0.0, 0.03, 0.3})
        for (const double c : {0.0, 0.05}) {
            parent_interval t;
            parent_interval_tables(r, c, t);
            // at r = 0 the markers are at one place: no crossover and no change of pairing
            const reference_table ref = reference(r, r > 0.0 ? c : 0.0);
            EXPECT_EQ(t.still, r == 0.0);
            for (int i = 0; i < P; ++i) {
                double row = 0.0;
                for (int j = 0; j < P; ++j) {
                    row += t.move[i][j];
                    EXPECT_NEAR(t.move[i][j], ref.move[i][j], 1e-15) << r << " " << c << " " << i << " " << j;
                    EXPECT_NEAR(t.crossings[i][j], ref.crossings[i][j], 1e-15) << i << " " << j;
                    EXPECT_NEAR(t.changes[i][j], ref.changes[i][j], 1e-15) << i << " " << j;
                }
                EXPECT_NEAR(row, 1.0, 1e-14) << i;
            }
        }
}

namespace {

// Three markers, two individuals, both parents in the 22 parts: every path of the 484 states,
// with the reference tables t1 and t2 of the two intervals, the start and the scoring-error term,
// against the E-step at fractions r and chance of a change c.
void expect_every_path(const std::vector<double>& r, double c, const reference_table& t1, const reference_table& t2) {
    constexpr int M = 3, n = 2;
    const double e = 0.03, paired = 0.1, reduced = 0.05;
    group_markers g;
    g.count = M;
    g.individual_count = n;
    g.phase = {{2, 2, 1, 1, 2, 1, 1, 1}, {2, 1, 2, 1, 1, 2, 1, 1}, {2, 1, 1, 1, 2, 2, 1, 1}};
    g.score = {2, 0, /**/ 1, 9, /**/ 3, 2};
    double start[P];
    for (int i = 0; i < P; ++i)
        start[i] = i < bivalent_parts ? (1 - paired - reduced) / 12 : i < first_reduced_part ? paired / 6 : reduced / 4;
    double L_total = 0.0, cross[M] = {}, changes = 0.0, reduced_at_start = 0.0;
    for (int i = 0; i < n; ++i) {
        std::vector<double> em(static_cast<std::size_t>(M) * X);
        for (int m = 0; m < M; ++m) {
            const int obs = g.score[m * n + i];
            // the scores the bivalent gametes can give; a wrong score is one of them (see call_chance)
            std::array<bool, 5> can{};
            for (int a = 0; a < bivalent_parts; ++a)
                for (int b = 0; b < bivalent_parts; ++b)
                    can[part_dosage(&g.phase[m][0], a) + part_dosage(&g.phase[m][4], b)] = true;
            for (int x = 0; x < X; ++x) {
                const int d = part_dosage(&g.phase[m][0], x / P) + part_dosage(&g.phase[m][4], x % P);
                em[m * X + x] = obs == 9 || !can[obs] ? 1.0 : call_chance(can, obs, d, e);
            }
        }
        double L = 0.0, s1 = 0.0, s2 = 0.0, ch = 0.0, red = 0.0;
        for (int x0 = 0; x0 < X; ++x0) {
            const int a0 = x0 / P, b0 = x0 % P;
            const double f0 = start[a0] * start[b0] * em[x0];
            double L0 = 0.0;
            for (int x1 = 0; x1 < X; ++x1) {
                const int a1 = x1 / P, b1 = x1 % P;
                const double w1 = t1.move[a0][a1] * t1.move[b0][b1];
                if (w1 == 0.0) continue;
                const double c1 = t1.crossings[a0][a1] * t1.move[b0][b1] + t1.move[a0][a1] * t1.crossings[b0][b1];
                const double h1 = t1.changes[a0][a1] * t1.move[b0][b1] + t1.move[a0][a1] * t1.changes[b0][b1];
                const double f1 = f0 * em[X + x1];
                // the sums over the last marker given x1
                double tail = 0.0, tail_cross = 0.0, tail_changes = 0.0;
                for (int x2 = 0; x2 < X; ++x2) {
                    const int a2 = x2 / P, b2 = x2 % P;
                    const double e2 = em[2 * X + x2];
                    tail += t2.move[a1][a2] * t2.move[b1][b2] * e2;
                    tail_cross += (t2.crossings[a1][a2] * t2.move[b1][b2] + t2.move[a1][a2] * t2.crossings[b1][b2]) * e2;
                    tail_changes += (t2.changes[a1][a2] * t2.move[b1][b2] + t2.move[a1][a2] * t2.changes[b1][b2]) * e2;
                }
                L0 += f1 * w1 * tail;
                s1 += f1 * c1 * tail;
                s2 += f1 * w1 * tail_cross;
                ch += f1 * (h1 * tail + w1 * tail_changes);
            }
            L += L0;
            red += L0 * ((a0 >= first_reduced_part) + (b0 >= first_reduced_part));
        }
        L_total += std::log10(L);
        cross[1] += s1 / L;
        cross[2] += s2 / L;
        changes += ch / L;
        reduced_at_start += red / L;
    }
    const reduction_rates rates{paired, reduced};
    const expectation x = expectation_step(g, r, std::vector<double>(n, e), nullptr, nullptr, nullptr, c, &rates);
    EXPECT_NEAR(x.log10_likelihood, L_total, 1e-10);
    EXPECT_NEAR(x.switches[1], cross[1], 1e-10);
    EXPECT_NEAR(x.switches[2], cross[2], 1e-10);
    EXPECT_NEAR(x.pairing_changes, changes, 1e-10);
    EXPECT_NEAR(x.reduced_starts, reduced_at_start, 1e-10);
    EXPECT_EQ(x.start_chances, 2.0 * n);
}

}  // namespace

TEST(DoubleReduction, ExpectationAgainstEveryPath) {
    const double c = 0.06;
    expect_every_path({0.0, 0.1, 0.25}, c, reference(0.1, c), reference(0.25, c));
}

TEST(DoubleReduction, MarkersAtOnePlaceNeitherCrossNorChangePairing) {
    // Below 0.001 cM the first interval holds its markers at one place: every part stays as it is
    // there, and the chance of a change goes to the interval with length alone.
    const double c = 0.06;
    for (const double at_one_place : {0.0, 1e-6, 9e-6}) {
        SCOPED_TRACE(at_one_place);
        expect_every_path({0.0, at_one_place, 0.25}, c, reference(0.0, 0.0), reference(0.25, c));
    }
    expect_every_path({0.0, 2e-5, 0.25}, c, reference(2e-5, c), reference(0.25, c));
}

TEST(DoubleReduction, WithoutItsNewGametesTheChainIsTheFixedPairing) {
    // no changes and no paired or double-reduced gamete at the start: none is ever reached
    group_markers g;
    g.count = 4;
    g.individual_count = 3;
    g.phase = {{2, 2, 1, 1, 2, 1, 1, 1}, {2, 1, 2, 1, 1, 2, 1, 1}, {2, 1, 1, 1, 2, 2, 1, 1}, {1, 1, 2, 1, 1, 1, 1, 2}};
    g.score = {2, 0, 1, /**/ 1, 9, 2, /**/ 3, 2, 1, /**/ 1, 0, 0};
    const std::vector<double> r = {0.0, 0.1, 0.25, 0.05};
    const reduction_rates none{0.0, 0.0};
    const expectation chain = expectation_step(g, r, std::vector<double>(3, 0.02), nullptr, nullptr, nullptr, 0.0, &none);
    const expectation fixed = expectation_step(g, r, std::vector<double>(3, 0.02));
    EXPECT_NEAR(chain.log10_likelihood, fixed.log10_likelihood, 1e-12);
    for (int m = 1; m < 4; ++m) EXPECT_NEAR(chain.switches[m], fixed.switches[m], 1e-12) << m;
}

namespace {

// A family drawn from the chain: each parent's part starts paired with chance `paired`, double
// reduced with chance `reduced`, and moves over every interval (fraction r) by the reference
// table; scores without errors; markers simplex or duplex in one or both parents on random
// homologues. `crossings` adds up the expected crossovers of the moves drawn.
group_markers family_from_chain(int M, int n, double r, double c, double paired, double reduced, unsigned seed,
                                double& crossings) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    group_markers g;
    g.count = M;
    g.individual_count = n;
    g.phase = random_marker_phases(M, random);
    const reference_table t = reference(r, c);
    auto draw = [&](const double* chance) {
        double x = u(random);
        for (int j = 0; j < P; ++j) {
            if (x < chance[j]) return j;
            x -= chance[j];
        }
        return P - 1;
    };
    double start[P];
    for (int i = 0; i < P; ++i)
        start[i] = i < bivalent_parts ? (1 - paired - reduced) / 12 : i < first_reduced_part ? paired / 6 : reduced / 4;
    g.score.assign(static_cast<std::size_t>(M) * n, 0);
    crossings = 0.0;
    for (int i = 0; i < n; ++i) {
        int part_of[2] = {draw(start), draw(start)};
        for (int m = 0; m < M; ++m) {
            if (m > 0)
                for (int& a : part_of) {
                    const int b = draw(t.move[a]);
                    crossings += t.crossings[a][b] / t.move[a][b];
                    a = b;
                }
            g.score[static_cast<std::size_t>(m) * n + i] =
                static_cast<std::uint8_t>(part_dosage(&g.phase[m][0], part_of[0]) + part_dosage(&g.phase[m][4], part_of[1]));
        }
    }
    return g;
}

double sum_of_r(const multipoint_fit& fit) {
    double sum = 0.0;
    for (std::size_t m = 1; m < fit.r.size(); ++m) sum += fit.r[m];
    return sum;
}

}  // namespace

TEST(DoubleReduction, EmRecoversTheRatesOfAFamilyDrawnFromTheChain) {
    // 30 markers, r = 0.02, 300 individuals; quadrivalent segments (changes 0.03 per interval,
    // 15% of gametes paired at the start) make double-reduced stretches, and 5% start double
    // reduced. The fractions sum to the crossovers drawn / 1200 (those of paired gametes that
    // swap homologues show only through the model's own chance of them). The pairing-change
    // chain without double reduction cannot explain the double-reduced scores, and reads them
    // as crossovers. (A paired gamete shows the scores of a bivalent one of the same homologues
    // and differs only in where its crossovers lead: a family this size tells its share at the
    // start too weakly to test.)
    double crossings = 0.0;
    const group_markers g = family_from_chain(30, 300, 0.02, 0.03, 0.15, 0.05, 11u, crossings);
    const double drawn = crossings / 1200.0;
    multipoint_fit changing;
    changing.r.assign(30, 0.03);
    changing.error_rate = 0.001;
    changing.pairing_changes = true;
    multipoint_fit reducing = changing;
    reducing.double_reduction = true;
    fit_multipoint(g, changing, true, 300);
    fit_multipoint(g, reducing, true, 300);
    EXPECT_NEAR(sum_of_r(reducing), drawn, 0.05 * drawn);
    EXPECT_NEAR(reducing.reduced_start, 0.05, 0.02);
    EXPECT_NEAR(reducing.pairing_change, 0.03, 0.01);
    EXPECT_GT(reducing.log10_likelihood, changing.log10_likelihood + 50.0);
    EXPECT_GT(sum_of_r(changing), 1.1 * drawn);
}
