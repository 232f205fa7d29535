// Arrangements, class polynomials, the EM estimate and the phase choice of the pair model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "class_polynomials.h"
#include "homologue_arrangements.h"
#include "pair_configurations.h"
#include "phase_choice.h"
#include "recombination_em.h"

namespace {

// The (a, b) codes of one arrangement as a sorted list of homologues: equal lists are the same arrangement.
std::vector<std::pair<int, int>> homologue_pairs(const parent_phase& p) {
    // Homologue h carries p[h] at marker i and p[4 + h] at marker j, the layout phase() builds.
    // Sorting drops the homologue numbering, so arrangements that differ only by a renumbering
    // give equal vectors.
    std::vector<std::pair<int, int>> v;
    for (int h = 0; h < 4; ++h) v.emplace_back(p[h], p[4 + h]);
    std::sort(v.begin(), v.end());
    return v;
}

// Linear search by class codes. It returns nullptr when (x, y) is not listed, so callers assert
// before they dereference.
const class_polynomial* find_class(const class_list& l, int x, int y) {
    for (int c = 0; c < l.count; ++c)
        if (l.items[c].x == x && l.items[c].y == y) return &l.items[c];
    return nullptr;
}

// Weights m[k] by (1 - r)^(4 - k) r^k and divides by 144. At r = 0.5 every weight is 1/16, so a
// class gets the sum of its m over 2304: the coupling rows below sum to 576, giving 0.25. At r =
// 0.1 the coupling (0, 0) row gives 64.8 / 144 = 0.45.
double probability(const class_polynomial& c, double r) {
    double p = 0.0;
    for (int k = 0; k < 5; ++k) p += c.m[k] * std::pow(1 - r, 4 - k) * std::pow(r, k);
    return p / 144.0;
}

// Marker i's four codes go to slots 0 to 3 and marker j's to slots 4 to 7, homologue by homologue.
parent_phase phase(std::array<int, 4> a, std::array<int, 4> b) {
    return {a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]};
}

// No code 2 at either marker, so dosage 0 at both; used as the second parent wherever only P1
// varies.
const parent_phase nulliplex = phase({1, 1, 1, 1}, {1, 1, 1, 1});

}  // namespace

TEST(ParentPhases, CountsAndFirstArrangementByDosages) {
    struct row {
        std::array<int, 4> a, b;
        int count;
    };
    const row rows[] = {
        {{1, 1, 1, 1}, {1, 1, 1, 1}, 1},   // nulliplex at both
        {{2, 2, 2, 2}, {2, 2, 2, 2}, 1},   // quadruplex at both
        {{1, 1, 1, 2}, {1, 1, 1, 2}, 2},   // simplex at both: coupling, repulsion
        {{1, 1, 1, 2}, {1, 1, 2, 2}, 2},
        {{1, 1, 2, 2}, {1, 1, 2, 2}, 3},
        {{1, 1, 1, 2}, {1, 1, 1, 1}, 1},
        {{1, 2, 2, 2}, {1, 1, 2, 2}, 2},
    };
    for (const row& r : rows) {
        // The table expects one arrangement whenever one marker has all four codes equal, and more
        // when both markers are segregating, three for duplex at both.
        const parent_phase_list l = parent_phases(r.a.data(), r.b.data());
        EXPECT_EQ(l.count, r.count) << r.a[3] << r.b[3];
        // the first row of the permutation table keeps both markers in homologue order
        EXPECT_EQ(l.items[0], phase(r.a, r.b));
    }
    // simplex at both: coupling first, then the 2-codes on different homologues
    const int a[4] = {1, 1, 1, 2};
    // Index 1 keeps marker i's 2 on homologue 3 but has code 1 there at marker j, so the two 2s
    // sit on different homologues: repulsion.
    const parent_phase_list l = parent_phases(a, a);
    EXPECT_EQ(l.items[1][3], 2);
    EXPECT_EQ(l.items[1][7], 1);
}

TEST(ParentPhases, SameArrangementsWhateverTheHomologueOrderOfTheInput) {
    const int a1[4] = {1, 1, 2, 2}, b1[4] = {1, 2, 1, 2};
    // a2 and b2 hold the same four homologues (1,1), (1,2), (2,1), (2,2) as a1 and b1, only listed
    // in another order.
    const int a2[4] = {2, 1, 2, 1}, b2[4] = {2, 2, 1, 1};
    const parent_phase_list l1 = parent_phases(a1, b1), l2 = parent_phases(a2, b2);
    ASSERT_EQ(l1.count, 3);
    ASSERT_EQ(l2.count, 3);
    std::vector<std::vector<std::pair<int, int>>> s1, s2;
    for (int k = 0; k < 3; ++k) {
        s1.push_back(homologue_pairs(l1.items[k]));
        s2.push_back(homologue_pairs(l2.items[k]));
    }
    // Sorting the lists of arrangements makes the check independent of the order in which
    // parent_phases lists them.
    std::sort(s1.begin(), s1.end());
    std::sort(s2.begin(), s2.end());
    EXPECT_EQ(s1, s2);
}

TEST(ClassPolynomials, SimplexCouplingAndRepulsionCounts) {
    struct row {
        parent_phase p1;
        int x, y;
        std::array<int, 5> m;
    };
    const parent_phase coupling = phase({1, 1, 1, 2}, {1, 1, 1, 2});
    // Repulsion moves the 2 at marker j from homologue 3 to homologue 2.
    const parent_phase repulsion = phase({1, 1, 1, 2}, {1, 1, 2, 1});
    const row rows[] = {
        {coupling, 0, 0, {72, 216, 216, 72, 0}},   {coupling, 1, 1, {72, 216, 216, 72, 0}},
        {coupling, 0, 1, {0, 72, 216, 216, 72}},   {coupling, 1, 0, {0, 72, 216, 216, 72}},
        {repulsion, 0, 0, {24, 120, 216, 168, 48}}, {repulsion, 1, 1, {24, 120, 216, 168, 48}},
        {repulsion, 0, 1, {48, 168, 216, 120, 24}}, {repulsion, 1, 0, {48, 168, 216, 120, 24}},
    };
    for (const row& r : rows) {
        // With P2 carrying no code 2, four classes (x, y) remain, x and y each 0 or 1, as asserted
        // next.
        const class_list l = class_polynomials(r.p1, nulliplex);
        ASSERT_EQ(l.count, 4);
        const class_polynomial* c = find_class(l, r.x, r.y);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(std::vector<int>(c->m, c->m + 5), std::vector<int>(r.m.begin(), r.m.end())) << r.x << r.y;
        // Each row of m sums to 576, so every class is 0.25 at r = 0.5 whatever the phase.
        EXPECT_NEAR(probability(*c, 0.5), 0.25, 1e-15);
    }
    EXPECT_NEAR(probability(*find_class(class_polynomials(coupling, nulliplex), 0, 0), 0.1), 0.45, 1e-15);
    // At r = 0 only the k = 0 term is left: 24 / 144 = 1/6 for repulsion (0, 0) and 48 / 144 = 1/3
    // for (0, 1).
    EXPECT_NEAR(probability(*find_class(class_polynomials(repulsion, nulliplex), 0, 0), 0.0), 1.0 / 6, 1e-15);
    EXPECT_NEAR(probability(*find_class(class_polynomials(repulsion, nulliplex), 0, 1), 0.0), 1.0 / 3, 1e-15);
}

// The three duplex arrangements of P1 put the 2s on the same homologues at both markers, on the
// complementary pair, or share one homologue. The first two give the same null counts.
TEST(ClassPolynomials, DuplexNullCountsDependOnSharedHomologues) {
    // T(c) for classes (0,0) .. (2,2), row by row.
    const std::array<int, 9> same_or_complementary = {96, 192, 96, 192, 1152, 192, 96, 192, 96};
    // Both tables sum to 2304, the total that every configuration must reach in the next test.
    const std::array<int, 9> one_shared = {48, 288, 48, 288, 960, 288, 48, 288, 48};
    struct row {
        parent_phase p1;
        const std::array<int, 9>* t;
    };
    const row rows[] = {
        {phase({1, 1, 2, 2}, {1, 1, 2, 2}), &same_or_complementary},
        {phase({1, 1, 2, 2}, {2, 2, 1, 1}), &same_or_complementary},
        {phase({1, 1, 2, 2}, {1, 2, 1, 2}), &one_shared},
    };
    for (const row& r : rows) {
        const class_list l = class_polynomials(r.p1, nulliplex);
        ASSERT_EQ(l.count, 9);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) {
                const class_polynomial* c = find_class(l, x, y);
                ASSERT_NE(c, nullptr);
                // Classes are stored row by row, so class (x, y) sits at 3x + y.
                EXPECT_EQ(null_count(*c), (*r.t)[3 * x + y]) << x << y;
            }
    }
}

TEST(ClassPolynomials, EveryConfigurationOfEveryDosageCombinationSumsToOne) {
    const configuration_catalogue catalogue = build_configuration_catalogue();
    // The 625 sets are indexed by dosage_combination below. ASSERT stops the test before that
    // indexing if the size differs.
    ASSERT_EQ(catalogue.sets.size(), 625u);
    int configurations = 0;
    for (const configuration_set& set : catalogue.sets) {
        ASSERT_FALSE(set.items.empty());
        for (const pair_configuration& cfg : set.items) {
            ++configurations;
            int total = 0;
            for (int c = 0; c < cfg.classes.count; ++c) total += null_count(cfg.classes.items[c]);
            // The null counts of all classes of one configuration must total 2304, which makes the
            // class probabilities add to 1 at r = 0.5. The loop below checks the sum at other r,
            // both ends included.
            EXPECT_EQ(total, 2304);
            for (double r : {0.0, 0.1, 0.37, 0.5, 0.8, 1.0}) {
                double sum = 0.0;
                for (int c = 0; c < cfg.classes.count; ++c) sum += probability(cfg.classes.items[c], r);
                EXPECT_NEAR(sum, 1.0, 1e-12);
            }
        }
    }
    // duplex in P1 at both markers, nulliplex in P2: three arrangements, one configuration each
    EXPECT_EQ(catalogue.sets[dosage_combination(2, 0, 2, 0)].items.size(), 3u);
    EXPECT_EQ(catalogue.sets[dosage_combination(2, 2, 2, 2)].items.size(), 9u);
    // There are more configurations than sets, since combinations such as the two above contribute
    // several arrangements each.
    EXPECT_GT(configurations, 625);
}

TEST(EstimateRecombination, SimplexPairOfOneHundredIndividuals) {
    // 45 of (0,0), 45 of (1,1), 5 of (0,1), 5 of (1,0). For coupling the EM map is
    // r' = 0.75 r + 0.025, so r_k = 0.1 + 0.15 * 0.75^k; the step first falls below 1e-5 at
    // k = 30, giving mle = 0.1 + 0.15 * 0.75^30.
    const parent_phase coupling = phase({1, 1, 1, 2}, {1, 1, 1, 2});
    const parent_phase repulsion = phase({1, 1, 1, 2}, {1, 1, 2, 1});
    // Gives 45 to classes with x equal to y and 5 to the others, whatever order class_polynomials
    // lists them in.
    auto counts_for = [](const class_list& l) {
        std::vector<int> counts;
        for (int c = 0; c < l.count; ++c) counts.push_back(l.items[c].x == l.items[c].y ? 45 : 5);
        return counts;
    };
    const class_list lc = class_polynomials(coupling, nulliplex);
    const recombination_fit c = estimate_recombination(100, lc, counts_for(lc).data());
    const double mle = 0.1 + 0.15 * std::pow(0.75, 30);
    EXPECT_NEAR(c.mle, mle, 1e-12);
    // EM starts at r_0 = 0.1 + 0.15 = 0.25. Step k changes r by 0.0375 * 0.75^(k-1), which is
    // about 1.19e-5 at k = 29 and 8.9e-6 at k = 30.
    EXPECT_EQ(c.steps, 30);
    // Coupling classes with x = y have probability (1 - r) / 2 and the other two r / 2, while l0
    // puts every class at 0.25. So lod = 90 log10 0.45 + 10 log10 0.05 - 100 log10 0.25, about
    // 15.98.
    const double l1 = 90 * std::log10((1 - mle) / 2) + 10 * std::log10(mle / 2);
    EXPECT_NEAR(c.l1, l1, 1e-9);
    EXPECT_NEAR(c.l0, 100 * std::log10(0.25), 1e-9);
    EXPECT_NEAR(c.lod, l1 - 100 * std::log10(0.25), 1e-9);
    EXPECT_NEAR(c.lod, 15.98, 0.005);
    // At the mle the expected counts 100 (1 - mle) / 2 and 100 mle / 2 almost equal the observed
    // 45 and 5.
    EXPECT_NEAR(c.chi, 0.0, 1e-5);

    const class_list lr = class_polynomials(repulsion, nulliplex);
    const recombination_fit r = estimate_recombination(100, lr, counts_for(lr).data());
    // The counts favour x = y, which repulsion makes likeliest as r approaches 1 (1/3 against
    // 1/6), so the estimate climbs toward 1 without reaching it.
    EXPECT_GT(r.mle, 0.9998);
    EXPECT_LT(r.mle, 1.0);
    EXPECT_NEAR(r.lod, 9.48, 0.005);
    // at r near 1 the classes have probabilities 1/3, 1/3, 1/6, 1/6
    EXPECT_NEAR(r.chi, 2 * (45 - 100.0 / 3) * (45 - 100.0 / 3) / (100.0 / 3) + 2 * (5 - 100.0 / 6) * (5 - 100.0 / 6) / (100.0 / 6),
                0.05);
}

TEST(EstimateRecombination, UninformativePairStopsAfterOneStep) {
    // P1 simplex at marker i only: r does not change the class probabilities, so r' = r.
    const class_list l = class_polynomials(phase({1, 1, 1, 2}, {1, 1, 1, 1}), nulliplex);
    ASSERT_EQ(l.count, 2);
    const int counts[2] = {30, 20};
    const recombination_fit f = estimate_recombination(50, l, counts);
    // The first step leaves r at its start, 0.25, so the change is 0 and the loop ends at once; l1
    // equals l0, giving a LOD of 0.
    EXPECT_EQ(f.steps, 1);
    EXPECT_NEAR(f.mle, 0.25, 1e-15);
    EXPECT_NEAR(f.lod, 0.0, 1e-12);
}

TEST(EstimateRecombination, ChiCountsPredictedClassesThatNobodyShows) {
    // Coupling with only the non-recombinant classes observed: mle goes to 0 (step below 1e-5),
    // and the two recombinant classes add n D each, which is about n * mle / 2.
    const class_list l = class_polynomials(phase({1, 1, 1, 2}, {1, 1, 1, 2}), nulliplex);
    std::vector<int> counts;
    for (int c = 0; c < l.count; ++c) counts.push_back(l.items[c].x == l.items[c].y ? 50 : 0);
    const recombination_fit f = estimate_recombination(100, l, counts.data());
    EXPECT_LT(f.mle, 1e-4);
    // Each empty class adds (0 - E)^2 / E = E, so the two together add up to about 100 mle.
    EXPECT_NEAR(f.chi, 100 * f.mle, 1e-6);
}

TEST(EmJobs, InterleavedJobsMatchSingleRuns) {
    // Jobs of different sizes run together give the same iterates as each run alone.
    const configuration_catalogue catalogue = build_configuration_catalogue();
    std::vector<em_block> blocks;
    std::vector<em_job> jobs;
    std::vector<std::pair<double, int>> alone;
    // With a fixed seed, the counts 0 to 6 come out the same on every run.
    unsigned seed = 7;
    for (int combo : {dosage_combination(1, 0, 1, 0), dosage_combination(2, 1, 1, 2), dosage_combination(2, 2, 2, 2),
                      dosage_combination(1, 1, 2, 0), dosage_combination(0, 1, 3, 1)}) {
        for (const pair_configuration& cfg : catalogue.sets[combo].items) {
            std::vector<int> counts;
            int n = 0;
            for (int c = 0; c < cfg.classes.count; ++c) {
                seed = (seed * 1103515245u + 12345u) & 0x7fffffffu;
                counts.push_back(static_cast<int>(seed % 7));
                n += counts.back();
            }
            // A configuration with no individuals gets neither a single run nor a job, so alone[k]
            // and jobs[k] stay paired.
            if (n == 0) continue;
            const recombination_fit f = estimate_recombination(n, cfg.classes, counts.data());
            alone.emplace_back(f.mle, f.steps);
            em_job job;
            job.first_block = static_cast<int>(blocks.size());
            // Lane 4 means the current block is full, or none exists yet, so the first nonzero
            // class opens a block. Classes with count 0 take no lane, and the last block may keep
            // lanes left as empty_em_block made them.
            int lane = 4;
            for (int c = 0; c < cfg.classes.count; ++c) {
                if (counts[c] == 0) continue;
                if (lane == 4) {
                    blocks.push_back(empty_em_block());
                    lane = 0;
                }
                set_em_lane(blocks.back(), lane++, cfg.coefficient[c], counts[c]);
            }
            job.block_count = static_cast<int>(blocks.size()) - job.first_block;
            job.inv_4n = 1.0 / (4.0 * n);
            jobs.push_back(job);
        }
    }
    ASSERT_GT(jobs.size(), 10u);
    run_em_jobs(jobs.data(), static_cast<int>(jobs.size()), blocks.data());
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        // Exact equality: interleaving must reproduce the single runs bit for bit, not merely come
        // close.
        EXPECT_EQ(jobs[k].mle, alone[k].first) << k;
        EXPECT_EQ(jobs[k].steps, alone[k].second) << k;
    }
}

// Values closer than a tolerance lying between 5e-10 and 2e-9 count as equal and keep their listed
// order.
TEST(PhaseChoice, RankingTreatsLastBitDifferencesAsTies) {
    struct row {
        std::vector<double> l1;
        std::vector<int> order;
    };
    // In the first row -40 is best, then -45, then -50, giving indices 1, 2, 0. In the last row
    // index 2 moves to the front and index 0 takes its place, leaving 1 in the middle.
    const row rows[] = {
        {{-50.0, -40.0, -45.0}, {1, 2, 0}},
        // equal up to rounding: the first found stays first
        {{-44.221173889960525, -44.221173889960518}, {0, 1}},
        {{-44.221173889960518, -44.221173889960525}, {0, 1}},
        // a real difference well above the tolerance still counts
        {{-44.2212, -44.2211}, {1, 0}},
        {{0.0, 5e-10}, {0, 1}},
        {{0.0, 2e-9}, {1, 0}},
        // the exchange of the selection rule: the best moves to the front, the first moves behind
        {{-3.0, -3.0, -1.0}, {2, 1, 0}},
    };
    for (const row& r : rows) {
        std::vector<int> order(r.l1.size());
        rank_configurations(r.l1.data(), static_cast<int>(r.l1.size()), order.data());
        EXPECT_EQ(order, r.order) << r.l1[0];
    }
}

// Estimates above 0.5 are passed over in ranked order; 0.5 itself counts, and -1 marks no
// candidate. In the second row 0.51 is skipped, 0.2 is chosen and 0.5 is the runner-up ahead of
// 0.3.
TEST(PhaseChoice, ChosenAndRunnerUpSkipEstimatesAboveOneHalf) {
    struct row {
        std::vector<double> mle;   // in ranked order
        int chosen, runner_up;
    };
    const row rows[] = {
        {{0.1, 0.9999}, 0, -1},
        {{0.51, 0.2, 0.5, 0.3}, 1, 2},
        {{0.7, 0.8}, -1, -1},
        {{0.3}, 0, -1},
    };
    for (const row& r : rows) {
        std::vector<int> order(r.mle.size());
        // Identity order, so each mle already stands at its rank and the expected indices are
        // positions in the row.
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
        const phase_choice c = choose_phase(order.data(), r.mle.data(), static_cast<int>(r.mle.size()));
        EXPECT_EQ(c.chosen, r.chosen);
        EXPECT_EQ(c.runner_up, r.runner_up);
    }
}
