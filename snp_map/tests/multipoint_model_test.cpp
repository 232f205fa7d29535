// The multipoint model (its hidden Markov model is tested with qtl_interval's): the interval EM
// against the two-marker closed form, the individuals' and markers' error rates, and
// the phase, exchange, insertion and block-move likelihoods against the whole likelihood, and
// configurations given up early against every configuration worked out alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "multipoint_model.h"
#include "random_marker_phases.h"
#include "wrong_call_rule.h"
#include "individual_error_weight.h"
#include "wrong_scores.h"
#include "pairing_change_reference.h"
#include "pairing_configurations.h"

namespace {

// Two markers simplex on homologue 1 of P1 (P2 nulliplex) and the given counts of the dosage
// pairs (0,0), (1,1), (0,1), (1,0). A gamete carries homologue 1's chromosome with probability 1/2
// and recombines between the markers with probability r, so the classes (0,1) and (1,0) together
// have probability r and the maximum-likelihood r is their share of the individuals.
group_markers simplex_pair(int n00, int n11, int n01, int n10) {
    group_markers g;
    g.count = 2;
    g.individual_count = n00 + n11 + n01 + n10;
    g.phase = {{2, 1, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 1}};
    g.score.assign(2 * static_cast<std::size_t>(g.individual_count), 0);
    int i = 0;
    auto put = [&](int count, int a, int b) {
        for (int k = 0; k < count; ++k, ++i) {
            g.score[i] = static_cast<std::uint8_t>(a);
            g.score[g.individual_count + i] = static_cast<std::uint8_t>(b);
        }
    };
    put(n00, 0, 0);
    put(n11, 1, 1);
    put(n01, 0, 1);
    put(n10, 1, 0);
    return g;
}

TEST(MultipointModel, IntervalEmReachesTheTwoMarkerClosedForm) {
    struct expected_case {
        int n00, n11, n01, n10;
        double r;
    };
    const expected_case cases[] = {{40, 40, 10, 10, 0.2}, {45, 45, 5, 5, 0.1}, {30, 30, 25, 15, 0.4}, {60, 30, 6, 4, 0.1}};
    for (const expected_case& c : cases) {
        const group_markers g = simplex_pair(c.n00, c.n11, c.n01, c.n10);
        multipoint_fit fit;
        fit.r = {0.0, 0.25};
        fit.error_rate = 1e-9;
        fit_multipoint(g, fit, true, 400);
        EXPECT_NEAR(fit.r[1], c.r, 2e-4) << c.n01 << " " << c.n10;
        // log10 likelihood of the closed form: classes (0,0) and (1,1) have (1 - r)/2 each ...
        const double n_rec = c.n01 + c.n10, n_par = c.n00 + c.n11;
        const double expected_l = n_par * std::log10((1 - c.r) / 2) + n_rec * std::log10(c.r / 2);
        EXPECT_NEAR(fit.log10_likelihood, expected_l, 1e-3);
    }
}

TEST(MultipointModel, ErrorRateAndTheWrongPhaseAndOrder) {
    // three markers simplex on homologue 1, no recombinant between them, and one individual in
    // ten with a wrong score at the middle marker: the model takes those as scoring errors
    group_markers g;
    g.count = 3;
    g.individual_count = 100;
    g.phase.assign(3, {2, 1, 1, 1, 1, 1, 1, 1});
    g.score.assign(300, 0);
    for (int i = 0; i < 100; ++i) {
        const int d = i % 2;
        g.score[i] = g.score[100 + i] = g.score[200 + i] = static_cast<std::uint8_t>(d);
        if (i % 10 == 0) g.score[100 + i] = static_cast<std::uint8_t>(1 - d);
    }
    multipoint_fit fit;
    fit.r = {0.0, 0.01, 0.01};   // from near the truth: far from it, double recombinants explain the errors
    fit_multipoint(g, fit);
    EXPECT_LT(fit.r[1], 0.01);
    EXPECT_LT(fit.r[2], 0.01);
    EXPECT_NEAR(fit.marker_error[1], 0.10, 0.02);   // 10 wrong scores of 100
    EXPECT_LT(fit.marker_error[0], 0.02);

    // the middle marker on another homologue of P1 fits far worse
    std::vector<std::vector<std::array<int, 4>>> cands(3);
    cands[1] = {{2, 1, 1, 1}, {1, 2, 1, 1}};
    std::vector<std::vector<double>> gain;
    phase_likelihoods(g, fit, 0, cands, gain);
    EXPECT_NEAR(gain[1][0], 0.0, 1e-9);
    EXPECT_LT(gain[1][1], -10.0);
    // an exchange of neighbours, against the likelihood of the exchanged order worked out whole
    const std::vector<double> swap = swap_likelihoods(g, fit);
    ASSERT_EQ(swap.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        group_markers h = g;
        for (int i = 0; i < 100; ++i) std::swap(h.score[100 * k + i], h.score[100 * (k + 1) + i]);
        const double whole = expectation_step(h, fit.r, fit.individual_error).log10_likelihood -
                             expectation_step(g, fit.r, fit.individual_error).log10_likelihood;
        EXPECT_NEAR(swap[k], whole, 1e-9) << k;
    }
}

TEST(MultipointModel, InsertionAgainstTheWholeLikelihood) {
    // four markers of a small family; the third is taken out and put back in every slot
    group_markers g;
    g.count = 4;
    g.individual_count = 40;
    g.phase = {{2, 1, 1, 1, 2, 1, 1, 1}, {2, 2, 1, 1, 1, 1, 1, 1}, {1, 2, 1, 1, 2, 1, 2, 1}, {2, 1, 1, 1, 1, 2, 1, 1}};
    g.score.resize(160);
    for (int m = 0; m < 4; ++m)
        for (int i = 0; i < 40; ++i) g.score[m * 40 + i] = static_cast<std::uint8_t>((i * (m + 3) + i / 7) % 3);
    g.score[2 * 40 + 5] = 9;
    group_markers rest = g, extra = g;
    rest.count = 3;
    rest.phase = {g.phase[0], g.phase[1], g.phase[3]};
    rest.score.erase(rest.score.begin() + 80, rest.score.begin() + 120);
    extra.count = 1;
    extra.phase = {g.phase[2]};
    extra.score.assign(g.score.begin() + 80, g.score.begin() + 120);
    multipoint_fit fit;
    fit.r = {0.0, 0.1, 0.17};
    fit.error_rate = 0.03;
    const std::vector<std::vector<double>> gain = insertion_likelihoods(rest, fit, extra, 2.0);
    const double without = expectation_step(rest, fit.r, fit.error_rate).log10_likelihood;
    const double half = 0.5 * (1.0 - std::sqrt(1.0 - 2.0 * 0.17)), end = 0.5 * (1.0 - std::exp(-0.04));
    // the marker in slot 2 (between the second and the last), at the start and at the end
    struct slot_case {
        int slot;
        std::vector<int> order;
        std::vector<double> r;
    };
    const slot_case cases[] = {{2, {0, 1, 2, 3}, {0.0, 0.1, half, half}},
                               {0, {2, 0, 1, 3}, {0.0, end, 0.1, 0.17}},
                               {3, {0, 1, 3, 2}, {0.0, 0.1, 0.17, end}}};
    for (const slot_case& c : cases) {
        group_markers h = g;
        for (int k = 0; k < 4; ++k) {
            h.phase[k] = g.phase[c.order[k]];
            std::copy(g.score.begin() + 40 * c.order[k], g.score.begin() + 40 * (c.order[k] + 1), h.score.begin() + 40 * k);
        }
        const double whole = expectation_step(h, c.r, fit.error_rate).log10_likelihood - without;
        EXPECT_NEAR(gain[0][c.slot], whole, 1e-9) << c.slot;
    }
}

TEST(MultipointModel, WrongScoresGoToTheScoresTheParentsCanGive) {
    // Two simplex markers (classes 0 and 1 only): a wrong score is the other class, with
    // probability e. True classes (0,0), (1,1) have (1 - r)/2 each, (0,1), (1,0) r/2 each, and an
    // observed pair sums over them.
    const double r = 0.2, e = 0.05;
    const group_markers g = simplex_pair(30, 30, 8, 12);
    auto f = [&](int a, int x) { return a == x ? 1.0 - e : e; };
    auto p = [&](int a, int b) {
        double v = 0.0;
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y) v += (x == y ? (1.0 - r) / 2 : r / 2) * f(a, x) * f(b, y);
        return v;
    };
    const double expected = 30 * std::log10(p(0, 0)) + 30 * std::log10(p(1, 1)) + 8 * std::log10(p(0, 1)) +
                            12 * std::log10(p(1, 0));
    EXPECT_NEAR(expectation_step(g, {0.0, r}, e).log10_likelihood, expected, 1e-9);
    // a score the parents cannot give (3 from simplex x nulliplex) counts as missing
    group_markers impossible = g, missing = g;
    impossible.score[5] = 3;
    missing.score[5] = 9;
    EXPECT_NEAR(expectation_step(impossible, {0.0, r}, e).log10_likelihood,
                expectation_step(missing, {0.0, r}, e).log10_likelihood, 1e-12);
}

// 20 markers simplex on homologue 1 of P1 in 100 individuals, no recombinant between them (odd
// individuals carry the allele); the scores where wrong(marker, individual) holds are flipped.
template <class Wrong>
group_markers unbroken_simplex_markers(Wrong wrong) {
    group_markers g;
    g.count = 20;
    g.individual_count = 100;
    g.phase.assign(20, {2, 1, 1, 1, 1, 1, 1, 1});
    g.score.resize(2000);
    for (int m = 0; m < 20; ++m)
        for (int i = 0; i < 100; ++i) g.score[m * 100 + i] = static_cast<std::uint8_t>((i % 2) ^ (wrong(m, i) ? 1 : 0));
    return g;
}

TEST(MultipointModel, ABadlyScoredIndividualHasItsOwnErrorRate) {
    // 20 markers simplex on homologue 1 with no recombinant; individual 0 has every second score
    // wrong. Its 10 wrong scores in 20, and none elsewhere, give the family 10 / 2000 = 0.005;
    // each rate is drawn towards it by 50 scores: (10 + 50 x 0.005) / 70 for individual 0,
    // 0.25 / 70 for the others. The wrong scores are errors, not crossovers.
    const group_markers g = unbroken_simplex_markers([](int m, int i) { return i == 0 && m % 2 == 1; });
    multipoint_fit fit;
    fit.r.assign(20, 0.01);
    fit_multipoint(g, fit, false, 400);
    EXPECT_NEAR(fit.individual_error[0], 10.25 / 70, 2e-3);
    EXPECT_NEAR(fit.individual_error[1], 0.25 / 70, 5e-4);
    EXPECT_NEAR(fit.error_rate, 0.005, 5e-4);
    for (int m = 1; m < 20; ++m) EXPECT_LT(fit.r[m], 1e-3) << m;
}


TEST(MultipointModel, WrongCallsLandMostlyOneDosageOff) {
    // scores 0-2 (a duplex x nulliplex marker), 0-4 (duplex x duplex) and 1-3; {carried, seen, share}
    struct call {
        int mask, carried, seen;
        double share;
    };
    const call calls[] = {
        {0b00111, 0, 1, 0.95}, {0b00111, 0, 2, 0.05}, {0b00111, 1, 0, 0.5}, {0b00111, 1, 2, 0.5},
        {0b00111, 0, 0, 0.0},  {0b00111, 0, 3, 0.0},   // right, and a score the parents cannot give
        {0b11111, 2, 1, 0.475}, {0b11111, 2, 4, 0.025}, {0b11111, 0, 1, 0.95}, {0b11111, 0, 4, 0.05 / 3},
        {0b01110, 1, 2, 0.95}, {0b01110, 1, 3, 0.05},
        {0b01110, 4, 3, 0.95}, {0b01110, 4, 1, 0.025},   // a dosage only double reduction gives
    };
    for (const call& c : calls)
        EXPECT_NEAR(wrong_score_share(c.mask, c.seen, c.carried), c.share, 1e-15)
            << c.mask << " " << c.carried << " " << c.seen;
}

TEST(MultipointModel, WeightOfTheFamilysRateFromTheIndividualsSpread) {
    // {errors, scored, least, weight}: rates that spread no more than chance give the most weight;
    // two individuals with 0 and 10 wrong of 100: m = 0.05, squared deviations 2 x 0.05^2 = 0.005,
    // chance 2 x 0.0475 / 100, spread (0.005 - 0.00095) / 2 = 0.002025, weight 0.0475 / 0.002025 - 1
    struct spread_case {
        std::vector<double> errors, scored;
        double least, weight;
    };
    const spread_case cases[] = {
        {{1, 1, 1, 1}, {100, 100, 100, 100}, 1.0, 1e6},
        {{0, 0, 0}, {100, 100, 0}, 1.0, 1e6},
        {{0, 10}, {100, 100}, 1.0, 0.0475 / 0.002025 - 1.0},
        {{0, 10, 7}, {100, 100, 0}, 1.0, 0.0475 / 0.002025 - 1.0},   // an individual without scores is passed over
        {{0, 10}, {100, 100}, 50.0, 50.0},                            // below the least weight
    };
    for (const spread_case& c : cases)
        EXPECT_NEAR(individual_error_weight(c.errors, c.scored, c.least, 1e6), c.weight, 1e-9);
}

TEST(MultipointModel, IndividualsScoredAlikeShareTheFamilysRate) {
    // 20 markers simplex on homologue 1 with no recombinant; ten individuals have one wrong score
    // each. Ten wrong in 2000 scores is the family's 0.005, and one in 20 is no more spread than
    // chance gives, so every individual keeps 0.005 (drawn by 50 scores, the ten would have had
    // 1.25 / 70 and the rest 0.25 / 70, reading those individuals' crossovers as wrong scores).
    const group_markers g = unbroken_simplex_markers([](int m, int i) { return i % 10 == 3 && m == i / 10 + 5; });
    multipoint_fit fit;
    fit.spread_weight = true;
    fit.r.assign(20, 0.01);
    fit_multipoint(g, fit, false, 400);
    for (int i = 0; i < 100; ++i) EXPECT_NEAR(fit.individual_error[i], 0.005, 2e-4) << i;
    for (int m = 1; m < 20; ++m) EXPECT_LT(fit.r[m], 1e-3) << m;
}

TEST(MultipointModel, EachMarkersOwnRateJoinsTheIndividuals) {
    // The two simplex markers of the closed form above, each individual's error a = 0.02 and the
    // first marker's own rate b = 0.03: its scores are wrong with a + b - a b, the second's with a.
    const double r = 0.2, a = 0.02, b = 0.03, e1 = a + b - a * b, e2 = a;
    const group_markers g = simplex_pair(30, 30, 8, 12);
    auto f = [](double e, int seen, int x) { return seen == x ? 1.0 - e : e; };
    auto p = [&](int s1, int s2) {
        double v = 0.0;
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y) v += (x == y ? (1.0 - r) / 2 : r / 2) * f(e1, s1, x) * f(e2, s2, y);
        return v;
    };
    const double expected = 30 * std::log10(p(0, 0)) + 30 * std::log10(p(1, 1)) + 8 * std::log10(p(0, 1)) +
                            12 * std::log10(p(1, 0));
    const std::vector<double> individual(static_cast<std::size_t>(g.individual_count), a), marker = {b, 0.0};
    EXPECT_NEAR(expectation_step(g, {0.0, r}, individual, nullptr, marker.data()).log10_likelihood, expected, 1e-9);
}

TEST(MultipointModel, ABadlyCalledMarkerHasItsOwnErrorRate) {
    // 20 markers simplex on homologue 1 with no recombinant; marker 5 is called wrong in every
    // tenth individual. Its 10 wrong calls are the markers' only ones: their mean is 10 / 2000, and
    // each marker's rate is drawn towards it by 50 scores: (10 + 50 x 0.005) / 150 for marker 5,
    // 0.25 / 150 for the others. The wrong calls are errors, not crossovers on both sides of it.
    const group_markers g = unbroken_simplex_markers([](int m, int i) { return m == 5 && i % 10 == 0; });
    multipoint_fit fit;
    fit.marker_rates = true;
    fit.r.assign(20, 0.01);
    fit_multipoint(g, fit, false, 400);
    ASSERT_EQ(fit.marker_rate.size(), 20u);
    EXPECT_NEAR(fit.marker_rate[5], 10.25 / 150, 3e-3);
    EXPECT_NEAR(fit.marker_rate[4], 0.25 / 150, 5e-4);
    for (int i = 0; i < 100; ++i) EXPECT_LT(fit.individual_error[i], 2e-3) << i;
    for (int m = 1; m < 20; ++m) EXPECT_LT(fit.r[m], 1e-3) << m;
}

TEST(MultipointModel, BlockInsertionAgainstTheWholeLikelihood) {
    // five markers; markers 2 and 3 (0.05 apart) are the block, put back in slots of the other
    // three as they are and reversed; markers have their own error rates
    group_markers g;
    g.count = 5;
    g.individual_count = 40;
    g.phase = {{2, 1, 1, 1, 2, 1, 1, 1}, {2, 2, 1, 1, 1, 1, 1, 1}, {1, 2, 1, 1, 2, 1, 2, 1}, {2, 1, 1, 1, 1, 2, 1, 1},
               {1, 1, 2, 1, 2, 2, 1, 1}};
    g.score.resize(200);
    for (int m = 0; m < 5; ++m)
        for (int i = 0; i < 40; ++i) g.score[m * 40 + i] = static_cast<std::uint8_t>((i * (m + 3) + i / 7) % 3);
    g.score[2 * 40 + 5] = 9;
    const double own_rate[5] = {0.01, 0.02, 0.05, 0.0, 0.004};
    auto pick = [&](const std::vector<int>& markers) {
        group_markers h;
        h.count = static_cast<int>(markers.size());
        h.individual_count = 40;
        for (int m : markers) {
            h.phase.push_back(g.phase[m]);
            h.score.insert(h.score.end(), g.score.begin() + 40 * m, g.score.begin() + 40 * (m + 1));
        }
        return h;
    };
    auto rates = [&](const std::vector<int>& markers) {
        std::vector<double> v;
        for (int m : markers) v.push_back(own_rate[m]);
        return v;
    };
    const group_markers rest = pick({0, 1, 4}), block = pick({2, 3});
    multipoint_fit fit;
    fit.r = {0.0, 0.1, 0.17};
    fit.individual_error.assign(40, 0.03);
    fit.marker_rate = rates({0, 1, 4});
    const std::vector<double> block_rate = rates({2, 3});
    const std::array<std::vector<double>, 2> gain =
        block_insertion_likelihoods(rest, fit, block, {0.0, 0.05}, block_rate.data(), 2.0);
    const double without =
        expectation_step(rest, fit.r, fit.individual_error, nullptr, fit.marker_rate.data()).log10_likelihood;
    const double half = 0.5 * (1.0 - std::sqrt(1.0 - 2.0 * 0.17)), end = 0.5 * (1.0 - std::exp(-0.04));
    struct block_case {
        int way, slot;
        std::vector<int> order;
        std::vector<double> r;
    };
    const block_case cases[] = {{0, 2, {0, 1, 2, 3, 4}, {0.0, 0.1, half, 0.05, half}},
                                {1, 2, {0, 1, 3, 2, 4}, {0.0, 0.1, half, 0.05, half}},
                                {0, 0, {2, 3, 0, 1, 4}, {0.0, 0.05, end, 0.1, 0.17}},
                                {1, 3, {0, 1, 4, 3, 2}, {0.0, 0.1, 0.17, end, 0.05}}};
    for (const block_case& c : cases) {
        const std::vector<double> whole_rates = rates(c.order);
        const double whole =
            expectation_step(pick(c.order), c.r, fit.individual_error, nullptr, whole_rates.data()).log10_likelihood -
            without;
        EXPECT_NEAR(gain[c.way][c.slot], whole, 1e-9) << c.way << " " << c.slot;
    }
}

TEST(MultipointModel, RenumberedTailAgainstTheWholeLikelihood) {
    // six markers with their own error rates; the markers from a cut on get P1's and P2's
    // homologues renumbered, and the gain must be the whole likelihood's change
    group_markers g;
    g.count = 6;
    g.individual_count = 30;
    g.phase = {{2, 1, 1, 1, 2, 1, 1, 1}, {2, 2, 1, 1, 1, 1, 1, 1}, {1, 2, 1, 1, 2, 1, 2, 1},
               {2, 1, 1, 1, 1, 2, 1, 1}, {1, 1, 2, 1, 2, 2, 1, 1}, {1, 2, 2, 1, 1, 1, 2, 1}};
    g.score.resize(180);
    for (int m = 0; m < 6; ++m)
        for (int i = 0; i < 30; ++i) g.score[m * 30 + i] = static_cast<std::uint8_t>((i * (m + 2) + i / 5) % 3);
    g.score[4 * 30 + 7] = 9;
    multipoint_fit fit;
    fit.r = {0.0, 0.08, 0.2, 0.03, 0.12, 0.06};
    fit.individual_error.assign(30, 0.02);
    fit.individual_error[3] = 0.07;
    fit.marker_rate = {0.01, 0.0, 0.03, 0.002, 0.0, 0.05};
    const std::vector<int> cuts = {2, 5};
    const std::vector<std::vector<double>> gain = relabel_likelihoods(g, fit, cuts);
    const double before = expectation_step(g, fit.r, fit.individual_error, nullptr, fit.marker_rate.data()).log10_likelihood;
    const std::vector<std::array<int, 4>>& perms = homologue_permutations();
    ASSERT_EQ(perms.size(), 24u);
    for (std::size_t k = 0; k < cuts.size(); ++k) {
        EXPECT_EQ(gain[k][0], 0.0);
        for (int a : {0, 1, 9, 23})
            for (int b : {0, 5, 14}) {
                group_markers h = g;
                for (int m = cuts[k]; m < g.count; ++m)
                    for (int j = 0; j < 4; ++j) {
                        h.phase[m][perms[a][j]] = g.phase[m][j];
                        h.phase[m][4 + perms[b][j]] = g.phase[m][4 + j];
                    }
                const double whole =
                    expectation_step(h, fit.r, fit.individual_error, nullptr, fit.marker_rate.data()).log10_likelihood - before;
                EXPECT_NEAR(gain[k][24 * a + b], whole, 1e-9) << k << " " << a << " " << b;
            }
        EXPECT_GT(std::fabs(gain[k][24 * 9 + 5]), 0.01);   // the renumbering changes something
    }
}

}  // namespace

TEST(MultipointModel, UnlikelyConfigurationsGivenUpEarlyChangeNothing) {
    // One individual over 60 markers, so that its pairing configurations part soon. The passes of
    // a configuration far below the best stop early; the likelihood and expected switches must
    // still be those summed from every configuration worked out alone (each alone is never given
    // up), whichever configurations the hint names first.
    const std::array<int, 8> phases[] = {{2, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 1, 1, 2, 1, 1, 1}, {1, 1, 2, 1, 1, 1, 2, 1},
                                         {2, 2, 1, 1, 1, 1, 1, 2}, {1, 1, 1, 2, 2, 2, 1, 1}};
    for (int variant = 0; variant < 3; ++variant) {
        group_markers g;
        g.count = 60;
        g.individual_count = 1;
        for (int m = 0; m < g.count; ++m) {
            g.phase.push_back(phases[(m * (variant + 2)) % 5]);
            // gametes without crossovers: homologues 1 and 3 of P1 (two bivalents only when P1
            // pairs 1 with 2 or with 4), 1 and 2 of P2 (only when P2 does not pair them); from
            // marker 30 on, with variant > 0, homologue 4 of P1 instead of 3
            const int p1_second = variant > 0 && m >= 30 ? 3 : 2;
            g.score.push_back(static_cast<std::uint8_t>((g.phase[m][0] == 2) + (g.phase[m][p1_second] == 2) +
                                                        (g.phase[m][4] == 2) + (g.phase[m][5] == 2)));
        }
        const std::vector<double> r(60, 0.03), error(1, 0.01);
        double alone[9], top = -1e300;
        std::vector<double> switches[9];
        for (int c = 0; c < 9; ++c) {
            const std::vector<unsigned> only(1, 1u << c);
            const expectation x = expectation_step(g, r, error, &only);
            alone[c] = x.log10_likelihood + std::log10(9.0);   // alone, its prior 1/9 is lost
            switches[c] = x.switches;
            top = std::max(top, alone[c]);
        }
        double total = 0.0, lowest = top;
        for (double v : alone) {
            total += std::pow(10.0, v - top);
            lowest = std::min(lowest, v);
        }
        ASSERT_LT(lowest, top - 20.0) << "some configuration must be given up early";
        const double whole = top + std::log10(total / 9.0);
        for (unsigned hint : {0u, 1u, 1u << 8, 0x1ffu}) {
            const std::vector<unsigned> first(1, hint);
            const expectation x = expectation_step(g, r, error, nullptr, nullptr, &first);
            EXPECT_NEAR(x.log10_likelihood, whole, 1e-9) << variant << " " << hint;
            for (int m = 1; m < g.count; ++m) {
                double expected = 0.0;
                for (int c = 0; c < 9; ++c) expected += std::pow(10.0, alone[c] - top) / total * switches[c][m];
                EXPECT_NEAR(x.switches[m], expected, 1e-6) << variant << " " << hint << " " << m;
            }
        }
    }
}

TEST(MultipointModel, AnIndividualWithoutScoresAddsOnlyThePriorSwitches) {
    // The family of the insertion test with one more individual, every score missing (an
    // individual left out of the map): the likelihood and every likelihood change stay as they
    // were, and the expected switches of each interval grow by the prior's 4 r.
    const int n = 40, M = 4;
    group_markers g;
    g.count = M;
    g.individual_count = n;
    g.phase = {{2, 1, 1, 1, 2, 1, 1, 1}, {2, 2, 1, 1, 1, 1, 1, 1}, {1, 2, 1, 1, 2, 1, 2, 1}, {2, 1, 1, 1, 1, 2, 1, 1}};
    for (int m = 0; m < M; ++m)
        for (int i = 0; i < n; ++i) g.score.push_back(static_cast<std::uint8_t>((i * (m + 3) + i / 7) % 3));
    group_markers more = g;
    more.individual_count = n + 1;
    more.score.clear();
    for (int m = 0; m < M; ++m) {
        more.score.insert(more.score.end(), g.score.begin() + m * n, g.score.begin() + (m + 1) * n);
        more.score.push_back(9);
    }
    const std::vector<double> r = {0.0, 0.1, 0.02, 0.17};
    const expectation x = expectation_step(g, r, 0.03), y = expectation_step(more, r, 0.03);
    EXPECT_NEAR(y.log10_likelihood, x.log10_likelihood, 1e-12);
    for (int m = 1; m < M; ++m) EXPECT_NEAR(y.switches[m], x.switches[m] + 4.0 * r[m], 1e-12) << m;
    // each individual's crossovers are its share of the intervals' switches; the unscored one's
    // are the prior's 4 (r1 + r2 + r3)
    double by_individual = 0.0, by_interval = 0.0;
    for (int i = 0; i < n; ++i) by_individual += x.individual_switches[i];
    for (int m = 1; m < M; ++m) by_interval += x.switches[m];
    EXPECT_NEAR(by_individual, by_interval, 1e-9);
    EXPECT_NEAR(y.individual_switches[n], 4.0 * (0.1 + 0.02 + 0.17), 1e-12);
    multipoint_fit fit;
    fit.r = r;
    fit.error_rate = 0.03;
    multipoint_fit fit_more = fit;
    fit.individual_error.assign(n, 0.03);
    fit_more.individual_error.assign(n + 1, 0.03);
    const std::vector<double> swap = swap_likelihoods(g, fit), swap_more = swap_likelihoods(more, fit_more);
    for (int k = 0; k + 1 < M; ++k) EXPECT_NEAR(swap_more[k], swap[k], 1e-9) << k;
    const std::vector<std::vector<double>> relabel = relabel_likelihoods(g, fit, {2}),
                                           relabel_more = relabel_likelihoods(more, fit_more, {2});
    for (std::size_t ab = 0; ab < relabel[0].size(); ab += 25) EXPECT_NEAR(relabel_more[0][ab], relabel[0][ab], 1e-9) << ab;
}

namespace {

// The pairing-change chain's E-step at fractions r_given and chance rho against every path of a
// small family, where the paths take fractions r and chance rho_at[m] over the interval before m.
void expect_every_path(const std::vector<double>& r_given, const std::vector<double>& r, const double rho_at[3],
                       int intervals_with_length) {
    const configuration_tables& conf = pairing_configurations();
    constexpr int X = 144, M = 3, n = 4;
    const double e = 0.04;
    group_markers g;
    g.count = M;
    g.individual_count = n;
    g.phase = {{2, 1, 1, 1, 2, 2, 1, 1}, {1, 2, 2, 1, 2, 1, 1, 1}, {2, 1, 2, 1, 1, 1, 2, 1}};
    g.score = {0, 1, 2, 3, /**/ 1, 2, 9, 2, /**/ 1, 0, 2, 2};
    auto dosage = [&](int m, int x) {
        const int gt = conf.genotype[x / 16][x % 16], a = gt / 6, b = gt % 6;
        static const int pair[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
        return (g.phase[m][pair[a][0]] == 2) + (g.phase[m][pair[a][1]] == 2) + (g.phase[m][4 + pair[b][0]] == 2) +
               (g.phase[m][4 + pair[b][1]] == 2);
    };
    // changed(p, x, y): y is x with parent p's pairing changed
    auto changed = [&](int p, int x, int y) { return pairing_changed(conf, p, x, y); };
    // the states a change can lead to from each state, with its chance and number of changes
    struct move {
        int to, changes;
    };
    std::vector<std::vector<move>> moves(X);
    for (int u = 0; u < X; ++u) {
        moves[u].push_back({u, 0});
        for (int y = 0; y < X; ++y) {
            if (changed(0, u, y) || changed(1, u, y)) moves[u].push_back({y, 1});
            for (int z = 0; z < X; ++z)
                if (changed(0, u, z) && changed(1, z, y)) moves[u].push_back({y, 2});
        }
        ASSERT_EQ(moves[u].size(), 4u) << u;   // none, either parent's, both
    }
    auto chance = [&](int changes, double rho) { return std::pow(rho, changes) * std::pow(1 - rho, 2 - changes); };
    auto switch_chance = [&](int x, int u, double rr) {
        const int k = conf.switches[x / 16][x % 16][u % 16];
        return std::pow(rr, k) * std::pow(1 - rr, 4 - k);
    };
    double L_total = 0.0, sw[M] = {0, 0, 0}, ch = 0.0;
    for (int i = 0; i < n; ++i) {
        std::vector<double> em(M * X);
        for (int m = 0; m < M; ++m) {
            const int obs = g.score[m * n + i];
            std::array<bool, 5> can{};
            for (int x = 0; x < X; ++x) can[dosage(m, x)] = true;
            for (int x = 0; x < X; ++x) em[m * X + x] = obs == 9 ? 1.0 : call_chance(can, obs, dosage(m, x), e);
        }
        // paths x0 -> (switches) u1 -> (changes) x1 -> u2 -> x2
        double L = 0.0, s1 = 0.0, s2 = 0.0, c = 0.0;
        for (int x0 = 0; x0 < X; ++x0)
            for (int u1 = x0 / 16 * 16; u1 < x0 / 16 * 16 + 16; ++u1)
                for (const move& a : moves[u1]) {
                    const int x1 = a.to, k1 = conf.switches[x0 / 16][x0 % 16][u1 % 16];
                    const double f1 = em[x0] / X * switch_chance(x0, u1, r[1]) * chance(a.changes, rho_at[1]) * em[X + x1];
                    for (int u2 = x1 / 16 * 16; u2 < x1 / 16 * 16 + 16; ++u2)
                        for (const move& b : moves[u2]) {
                            const int k2 = conf.switches[x1 / 16][x1 % 16][u2 % 16];
                            const double p = f1 * switch_chance(x1, u2, r[2]) * chance(b.changes, rho_at[2]) * em[2 * X + b.to];
                            L += p;
                            s1 += p * k1;
                            s2 += p * k2;
                            c += p * (a.changes + b.changes);
                        }
                }
        L_total += std::log10(L);
        sw[1] += s1 / L;
        sw[2] += s2 / L;
        ch += c / L;
    }
    const expectation x = expectation_step(g, r_given, std::vector<double>(n, e), nullptr, nullptr, nullptr, rho_at[2]);
    EXPECT_NEAR(x.log10_likelihood, L_total, 1e-10);
    EXPECT_NEAR(x.switches[1], sw[1], 1e-10);
    EXPECT_NEAR(x.switches[2], sw[2], 1e-10);
    EXPECT_NEAR(x.pairing_changes, ch, 1e-10);
    EXPECT_EQ(x.change_chances, 2.0 * intervals_with_length * n);   // two parents, every individual
}

}  // namespace

TEST(MultipointModel, PairingChangesAgainstEveryPath) {
    // Three markers, a few individuals; the chain of 9 x 16 states written out as matrices: the
    // switches of the bivalents (r^k (1-r)^(4-k) from the switch table), then each parent's pairing
    // change (chance rho: the state of another pairing of that parent with the same genotype, the
    // other parent's pairing and gamete kept). Likelihood, expected switches and expected changes
    // summed over every path against the E-step.
    const double rho[3] = {0.0, 0.07, 0.07};
    expect_every_path({0.0, 0.12, 0.3}, {0.0, 0.12, 0.3}, rho, 2);
}

TEST(MultipointModel, MarkersAtOnePlaceNeitherSwitchNorChangePairing) {
    // Below 0.001 cM an interval holds its markers at one place: no switch and no change of pairing
    // there, the chance of a change going to the interval with length alone.
    const double rho[3] = {0.0, 0.0, 0.07};
    for (const double at_one_place : {0.0, 1e-6, 9e-6}) {
        SCOPED_TRACE(at_one_place);
        expect_every_path({0.0, at_one_place, 0.3}, {0.0, 0.0, 0.3}, rho, 1);
    }
}

namespace {

// A family drawn from the model with pairing changes: each gamete starts in a random pairing and
// gamete pair; over every interval each bivalent switches with chance r, then each parent's pairing
// changes with chance rho (to the pairing where the gamete's two homologues lie apart). Scores
// without errors; markers simplex or duplex in one or both parents on random homologues.
// `switches` counts the bivalents' switches the family was drawn with.
group_markers family_with_pairing_changes(int M, int n, double r, double rho, unsigned seed, int& switches) {
    const configuration_tables& conf = pairing_configurations();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    group_markers g;
    g.count = M;
    g.individual_count = n;
    g.phase = random_marker_phases(M, random);
    static const int pair[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    g.score.assign(static_cast<std::size_t>(M) * n, 0);
    switches = 0;
    for (int i = 0; i < n; ++i) {
        int c[2] = {static_cast<int>(random() % 3), static_cast<int>(random() % 3)};
        int a[2] = {static_cast<int>(random() % 4), static_cast<int>(random() % 4)};
        for (int m = 0; m < M; ++m) {
            if (m > 0)
                for (int p = 0; p < 2; ++p) {
                    for (int bit = 0; bit < 2; ++bit)
                        if (u(random) < r) {
                            a[p] ^= 1 << bit;
                            ++switches;
                        }
                    if (u(random) < rho) {
                        // the state of another pairing of this parent with the same genotype
                        const int x = 3 * c[0] + c[1], s = 4 * a[0] + a[1];
                        bool moved = false;
                        for (int d = 0; d < 3 && !moved; ++d)
                            for (int b = 0; b < 4 && !moved && d != c[p]; ++b) {
                                const int y = p == 0 ? 3 * d + c[1] : 3 * c[0] + d;
                                const int t = p == 0 ? 4 * b + a[1] : 4 * a[0] + b;
                                if (conf.genotype[y][t] == conf.genotype[x][s]) {
                                    c[p] = d;
                                    a[p] = b;
                                    moved = true;
                                }
                            }
                    }
                }
            const int gt = conf.genotype[3 * c[0] + c[1]][4 * a[0] + a[1]];
            const int h1 = gt / 6, h2 = gt % 6;
            const std::array<int, 8>& ph = g.phase[m];
            g.score[static_cast<std::size_t>(m) * n + i] = static_cast<std::uint8_t>(
                (ph[pair[h1][0]] == 2) + (ph[pair[h1][1]] == 2) + (ph[4 + pair[h2][0]] == 2) + (ph[4 + pair[h2][1]] == 2));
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

TEST(MultipointModel, PairingChangesAreEstimatedAndNotReadAsCrossovers) {
    // 60 markers, r = 0.01 per interval, 300 individuals. Each fraction's estimate is the share of
    // the 4 x 300 bivalents that switched, so the fractions sum to the switches drawn / 1200. With
    // pairing changes (rho 0.02 per interval: about one per parent along the group) the fixed
    // pairing reads them as switches besides; allowing them gives the switches drawn and rho back.
    // Without changes the estimate of rho falls near 0 and the map is the fixed pairing's.
    struct family_case {
        double rho;
        unsigned seed;
    };
    for (const family_case& c : {family_case{0.02, 7u}, family_case{0.0, 8u}}) {
        int switches = 0;
        const group_markers g = family_with_pairing_changes(60, 300, 0.01, c.rho, c.seed, switches);
        const double drawn = switches / 1200.0;
        multipoint_fit fixed;
        fixed.r.assign(60, 0.02);
        fixed.error_rate = 0.001;
        multipoint_fit changing = fixed;
        changing.pairing_changes = true;
        fit_multipoint(g, fixed, true, 400);
        fit_multipoint(g, changing, true, 400);
        EXPECT_NEAR(sum_of_r(changing), drawn, 0.03 * drawn) << c.rho;
        if (c.rho > 0) {
            EXPECT_GT(sum_of_r(fixed), 1.05 * drawn);
            EXPECT_NEAR(changing.pairing_change, c.rho, 0.004);
            EXPECT_GT(changing.log10_likelihood, fixed.log10_likelihood + 100.0);
        } else {
            EXPECT_LT(changing.pairing_change, 0.001);
            EXPECT_NEAR(sum_of_r(changing), sum_of_r(fixed), 0.002 * drawn);
            EXPECT_LT(changing.log10_likelihood - fixed.log10_likelihood, 1.0);
        }
    }
}
