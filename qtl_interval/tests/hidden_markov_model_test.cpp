// The genotype model's hidden Markov model: the factored transition against its table, the scaled
// forward and backward passes of every form against the sum over every path of a few markers, and
// the chain with changes of pairing against its paths.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "hidden_markov_model.h"
#include "pairing_change_chain.h"
#include "pairing_change_reference.h"

namespace {

constexpr int S = hmm_states;

// r^k (1-r)^(4-k) for the k homologues switched between states p and s (one per differing bit).
double path_transition(int p, int s, double r) {
    const int k = __builtin_popcount(static_cast<unsigned>(p ^ s));
    return std::pow(r, k) * std::pow(1.0 - r, 4 - k);
}

// A toy chain of 16 states whose class is the state itself, with random chances of the scores.
struct toy_chain {
    std::vector<int> identity;
    std::vector<double> chance;   // count x 16
    std::vector<double> r, weight;
};
toy_chain make_toy(const std::vector<double>& r, unsigned seed) {
    toy_chain t;
    for (int s = 0; s < S; ++s) t.identity.push_back(s);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0.01, 1.0);
    t.chance.resize(r.size() * S);
    for (double& c : t.chance) c = u(random);
    t.r = r;
    t.weight.assign(r.size() * 5, 0.0);
    for (std::size_t m = 1; m < r.size(); ++m) transition_weights(r[m], &t.weight[m * 5]);
    return t;
}

// The three forms of a pass: factored with the inverse, factored with division, table.
hmm_chain chain_of(const toy_chain& t, int form) {
    hmm_chain c;
    c.count = static_cast<int>(t.r.size());
    c.emission = {t.identity.data(), 0, t.chance.data(), S};
    if (form == 2) {
        c.weight = t.weight.data();
        c.switches = pairing_configurations().switches[0];
        c.rescale = hmm_rescale::by_division;
    } else {
        c.r = t.r.data();
        c.rescale = form == 0 ? hmm_rescale::by_inverse : hmm_rescale::by_division;
    }
    return c;
}

// Every path of three markers: the likelihood and the chance of each state at each marker.
double three_marker_paths(const toy_chain& t, double marginal[3][S]) {
    const double* e = t.chance.data();
    double total = 0.0;
    for (int m = 0; m < 3; ++m)
        for (int s = 0; s < S; ++s) marginal[m][s] = 0.0;
    for (int a = 0; a < S; ++a)
        for (int b = 0; b < S; ++b)
            for (int c = 0; c < S; ++c) {
                const double p = e[a] / S * path_transition(a, b, t.r[1]) * e[S + b] * path_transition(b, c, t.r[2]) *
                                 e[2 * S + c];
                total += p;
                marginal[0][a] += p;
                marginal[1][b] += p;
                marginal[2][c] += p;
            }
    for (int m = 0; m < 3; ++m)
        for (int s = 0; s < S; ++s) marginal[m][s] /= total;
    return total;
}

}  // namespace

TEST(HiddenMarkovModel, OneStateBitIsOneSwitchedHomologue) {
    // what the factored transition rests on: in every configuration, the homologues switched
    // between two states are the bits in which they differ
    const configuration_tables& conf = pairing_configurations();
    for (int c = 0; c < pairing_configuration_count; ++c)
        for (int s = 0; s < S; ++s)
            for (int t = 0; t < S; ++t)
                ASSERT_EQ(conf.switches[c][s][t], __builtin_popcount(static_cast<unsigned>(s ^ t))) << c << " " << s << " " << t;
}

TEST(HiddenMarkovModel, FactoredTransitionIsTheTable) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (double r : {0.0, 1e-6, 0.05, 0.3, 0.5}) {
        double weight[5];
        transition_weights(r, weight);
        // the chances of the 16 states reached from one state sum to 1: C(4, k) states with k switches
        EXPECT_NEAR(weight[0] + 4 * weight[1] + 6 * weight[2] + 4 * weight[3] + weight[4], 1.0, 1e-15) << r;
        double v[S], table[S];
        for (double& x : v) x = u(random);
        table_transition(v, weight, pairing_configurations().switches[4], table);
        for (int s = 0; s < S; ++s) {
            double direct = 0.0;
            for (int p = 0; p < S; ++p) direct += v[p] * path_transition(p, s, r);
            EXPECT_NEAR(table[s], direct, 1e-14) << r << " " << s;
        }
        hmm_transition(v, r);
        for (int s = 0; s < S; ++s) EXPECT_NEAR(v[s], table[s], 1e-14) << r << " " << s;
    }
}

TEST(HiddenMarkovModel, PassesAgainstEveryPathOfThreeMarkers) {
    // Each form of the passes: the log likelihood, the posteriors alpha x beta, and the backward
    // pass in its own scale, against the sum over the 16^3 paths.
    const std::vector<std::vector<double>> fractions = {{0.0, 0.1, 0.25}, {0.0, 1e-4, 0.45}, {0.0, 0.5, 0.02}};
    unsigned seed = 1;
    for (const std::vector<double>& r : fractions) {
        const toy_chain t = make_toy(r, seed++);
        double marginal[3][S];
        const double likelihood = three_marker_paths(t, marginal);
        for (int form = 0; form < 3; ++form) {
            const hmm_chain chain = chain_of(t, form);
            std::vector<double> e(3 * S), alpha(3 * S), beta(3 * S), scale(3);
            const double log_l = hmm_forward(chain, e.data(), alpha.data(), scale.data());
            EXPECT_NEAR(log_l, std::log(likelihood), 1e-12) << r[1] << " form " << form;
            EXPECT_NEAR(std::log(scale[0]) + std::log(scale[1]) + std::log(scale[2]), std::log(likelihood), 1e-12);
            hmm_backward(chain, e.data(), scale.data(), beta.data());
            for (int m = 0; m < 3; ++m) {
                double total = 0.0;
                for (int s = 0; s < S; ++s) total += alpha[m * S + s] * beta[m * S + s];
                EXPECT_NEAR(total, 1.0, 1e-12) << "marker " << m << " form " << form;
                for (int s = 0; s < S; ++s)
                    EXPECT_NEAR(alpha[m * S + s] * beta[m * S + s], marginal[m][s], 1e-12) << m << " " << s;
            }
            if (form == 2) continue;   // the own scale is the factored form's
            std::vector<double> own(3);
            hmm_backward(chain, e.data(), nullptr, beta.data(), own.data());
            double first = 0.0;
            for (int s = 0; s < S; ++s) first += e[s] * beta[s] / S;
            EXPECT_NEAR(std::log(own[1]) + std::log(own[2]) + std::log(first), std::log(likelihood), 1e-12);
        }
    }
}

TEST(HiddenMarkovModel, ForwardStopsBelowTheFloor) {
    // 40 markers: the pass checks the floor after markers 16 and 32; a floor above the likelihood of
    // the first 17 markers stops it there, with that likelihood.
    std::vector<double> r(40, 0.05);
    const toy_chain t = make_toy(r, 9);
    const hmm_chain chain = chain_of(t, 0);
    std::vector<double> e(40 * S), alpha(40 * S), scale(40);
    const double full = hmm_forward(chain, e.data(), alpha.data(), scale.data());
    double first17 = 0.0;
    for (int m = 0; m <= 16; ++m) first17 += std::log(scale[m]);
    EXPECT_LT(full, first17);
    const double stopped = hmm_forward(chain, e.data(), alpha.data(), scale.data(), first17 + 1e-9);
    EXPECT_NEAR(stopped, first17, 1e-9);
    EXPECT_EQ(hmm_forward(chain, e.data(), alpha.data(), scale.data(), full - 1.0), full);
}

TEST(HiddenMarkovModel, PairingChangesAgainstEveryPathOfTwoMarkers) {
    // 144 states c * 16 + s. Over the interval the bivalents switch within the configuration, then
    // each parent's pairing changes with chance rho to the state of another pairing of that parent
    // with the same genotype, the other parent's pairing and gamete kept, this parent's gamete kept.
    // With rho = 0 the chain is the nine fixed chains, each with chance 1/9.
    const configuration_tables& conf = pairing_configurations();
    constexpr int X = chain_states;
    auto changed = [&](int p, int x, int y) { return pairing_changed(conf, p, x, y); };
    std::mt19937 random(5);
    std::uniform_real_distribution<double> u(0.01, 1.0);
    std::vector<double> e(2 * X);
    for (double& v : e) v = u(random);
    const std::vector<double> r = {0.0, 0.15};
    for (double rho : {0.0, 0.08, 0.3}) {
        double likelihood = 0.0, changes = 0.0;
        for (int x0 = 0; x0 < X; ++x0)
            for (int u1 = x0 / 16 * 16; u1 < x0 / 16 * 16 + 16; ++u1) {
                const double before = e[x0] / X * path_transition(x0 % 16, u1 % 16, r[1]);
                for (int x1 = 0; x1 < X; ++x1) {
                    int count = -1;   // changes from u1 to x1: none, one parent's, both
                    if (x1 == u1) count = 0;
                    else if (changed(0, u1, x1) || changed(1, u1, x1)) count = 1;
                    else
                        for (int z = 0; z < X && count < 0; ++z)
                            if (changed(0, u1, z) && changed(1, z, x1)) count = 2;
                    if (count < 0) continue;
                    const double p = before * std::pow(rho, count) * std::pow(1 - rho, 2 - count) * e[X + x1];
                    likelihood += p;
                    changes += p * count;
                }
            }
        std::vector<double> alpha(2 * X), beta(2 * X), switched(2 * X), scale(2);
        const double log_l = pairing_change_passes(2, e.data(), r.data(), rho, alpha.data(), beta.data(),
                                                   switched.data(), scale.data());
        EXPECT_NEAR(log_l, std::log(likelihood), 1e-12) << rho;
        double total = 0.0;
        for (int x = 0; x < X; ++x) total += alpha[x] * beta[x];
        EXPECT_NEAR(total, 1.0, 1e-12);
        if (rho > 0.0) {
            EXPECT_NEAR(expected_pairing_changes(&switched[X], &e[X], &beta[X], scale[1], rho, total),
                        changes / likelihood, 1e-12)
                << rho;
        }
        if (rho == 0.0) {
            // the mean of the nine fixed chains
            double mean = 0.0;
            for (int c = 0; c < pairing_configuration_count; ++c) {
                std::vector<int> identity(S);
                for (int s = 0; s < S; ++s) identity[s] = c * S + s;
                hmm_chain chain;
                chain.count = 2;
                chain.emission = {identity.data(), 0, e.data(), X};
                chain.r = r.data();
                std::vector<double> ef(2 * S), af(2 * S), sf(2);
                mean += std::exp(hmm_forward(chain, ef.data(), af.data(), sf.data())) / 9.0;
            }
            EXPECT_NEAR(log_l, std::log(mean), 1e-12);
        }
    }
}
