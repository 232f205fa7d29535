// Parental homologue codes, gametes and expected offspring dosage classes.
#include <gtest/gtest.h>

#include <vector>

#include "gametes.h"

// The eight codes are four homologues per parent, and code 2 marks the allele. Dosage 1 for the
// first parent gives 1,1,1,2 and dosage 2 for the second gives 1,1,2,2.
TEST(Gametes, ParentalGenotypeCarriesTheAlleleOnTheLastHomologues) {
    EXPECT_EQ(make_parental_genotype(0, 4), (parental_genotype{1, 1, 1, 1, 2, 2, 2, 2}));
    EXPECT_EQ(make_parental_genotype(1, 2), (parental_genotype{1, 1, 1, 2, 1, 1, 2, 2}));
    EXPECT_EQ(make_parental_genotype(3, 0), (parental_genotype{1, 2, 2, 2, 1, 1, 1, 1}));
}

namespace {
struct expected_gamete {
    int first, second;
    double probability;
};
}  // namespace

TEST(Gametes, GametesOfEachDosageInFirstAppearanceOrder) {
    struct row {
        int dosage;
        double alpha;
        std::vector<expected_gamete> gametes;
    };
    // a is the double-reduction rate passed to tetraploid_gametes.
    const double a = 0.05;
    // Gametes are expected in the order the code first produces them, which is why the duplex row
    // lists 11 and 22 before 12.
    const row rows[] = {
        {0, 0.0, {{1, 1, 1.0}}},
        {1, 0.0, {{1, 1, 0.5}, {1, 2, 0.5}}},
        {2, 0.0, {{1, 1, 1.0 / 6}, {2, 2, 1.0 / 6}, {1, 2, 4.0 / 6}}},
        {3, 0.0, {{1, 2, 0.5}, {2, 2, 0.5}}},
        {4, 0.0, {{2, 2, 1.0}}},
        // Double reduction: a simplex parent can pass on two copies of its one allele.
        {1, a, {{1, 1, (1 - a) / 2 + 3 * a / 4}, {1, 2, (1 - a) / 2}, {2, 2, a / 4}}},
        {2, a, {{1, 1, (1 - a) / 6 + a / 2}, {2, 2, (1 - a) / 6 + a / 2}, {1, 2, 4 * (1 - a) / 6}}},
    };
    for (const row& r : rows) {
        const parental_genotype g = make_parental_genotype(r.dosage, 0);
        const gamete_list list = tetraploid_gametes(g[0], g[1], g[2], g[3], r.alpha);
        // This is an assertion, so the loop below never indexes past r.gametes.
        ASSERT_EQ(list.count, static_cast<int>(r.gametes.size())) << r.dosage << " " << r.alpha;
        for (int i = 0; i < list.count; ++i) {
            EXPECT_EQ(list.items[i].first, r.gametes[i].first) << r.dosage << " " << i;
            EXPECT_EQ(list.items[i].second, r.gametes[i].second) << r.dosage << " " << i;
            EXPECT_NEAR(list.items[i].probability, r.gametes[i].probability, 1e-15) << r.dosage << " " << i;
        }
    }
}

// A class's dosage is the number of code-2 alleles in the zygote. Classes come in first-appearance
// order: 2 x 0 gives 0, 2, 1.
TEST(Gametes, OffspringClassesForParentPairs) {
    struct expected_class {
        int dosage;
        double probability;
    };
    struct row {
        int p1, p2;
        double alpha;
        std::vector<expected_class> classes;
    };
    const row rows[] = {
        {1, 0, 0.0, {{0, 0.5}, {1, 0.5}}},
        {2, 0, 0.0, {{0, 1.0 / 6}, {2, 1.0 / 6}, {1, 4.0 / 6}}},
        {1, 1, 0.0, {{0, 0.25}, {1, 0.5}, {2, 0.25}}},
        {0, 0, 0.0, {{0, 1.0}}},
        {4, 4, 0.0, {{4, 1.0}}},
        {0, 4, 0.0, {{2, 1.0}}},
        {1, 0, 0.05, {{0, 0.5125}, {1, 0.475}, {2, 0.0125}}},
        // 2 x 1: P1 gives 0/1/2 copies with 1/6, 4/6, 1/6; P2 gives 0/1 with 1/2 each.
        {2, 1, 0.0, {{0, 1.0 / 12}, {1, 5.0 / 12}, {2, 5.0 / 12}, {3, 1.0 / 12}}},
    };
    for (const row& r : rows) {
        // g[0..3] are the first parent's homologues and g[4..7] the second's.
        const parental_genotype g = make_parental_genotype(r.p1, r.p2);
        const gamete_list a = tetraploid_gametes(g[0], g[1], g[2], g[3], r.alpha);
        const gamete_list b = tetraploid_gametes(g[4], g[5], g[6], g[7], r.alpha);
        const zygote_classes z = zygote_dosage_classes(a, b);
        ASSERT_EQ(z.class_count, static_cast<int>(r.classes.size())) << r.p1 << "x" << r.p2;
        double sum = 0.0;
        for (int i = 0; i < z.class_count; ++i) {
            sum += z.classes[i].probability;
            EXPECT_EQ(z.classes[i].dosage, r.classes[i].dosage) << r.p1 << "x" << r.p2 << " class " << i;
            EXPECT_NEAR(z.classes[i].probability, r.classes[i].probability, 1e-15)
                << r.p1 << "x" << r.p2 << " class " << i;
        }
        EXPECT_NEAR(sum, 1.0, 1e-15);
    }
}

// The merged zygotes keep the codes of the first product met. 11×22 and 22×11 give 2/36, and 11×12
// with 12×11 gives 8/36. 12×12 is 4/6 × 4/6 = 16/36, so the total is 36/36.
TEST(Gametes, ZygotesWithSwappedParentalGametesAreMerged) {
    // Both parents duplex: P1 gamete 11 with P2 gamete 22 is the same zygote as P1 22 with
    // P2 11, so 3 x 3 products merge into 6 distinct zygotes.
    const gamete_list d = tetraploid_gametes(1, 1, 2, 2, 0.0);
    const zygote_classes z = zygote_dosage_classes(d, d);
    ASSERT_EQ(z.zygote_count, 6);
    const int codes[6][4] = {{1, 1, 1, 1}, {1, 1, 2, 2}, {1, 1, 1, 2}, {2, 2, 2, 2}, {2, 2, 1, 2}, {1, 2, 1, 2}};
    const double prob[6] = {1.0 / 36, 2.0 / 36, 8.0 / 36, 1.0 / 36, 8.0 / 36, 16.0 / 36};
    for (int i = 0; i < 6; ++i) {
        for (int c = 0; c < 4; ++c) EXPECT_EQ(z.zygotes[i].codes[c], codes[i][c]) << i;
        EXPECT_NEAR(z.zygotes[i].probability, prob[i], 1e-15) << i;
    }
}

TEST(Gametes, ClassProbabilitiesSumToOneForEveryParentPair) {
    // 1/7 has no exact binary form, so the rounding of a non-terminating rate is also covered.
    for (double alpha : {0.0, 0.1, 1.0 / 7}) {
        for (int p1 = 0; p1 <= 4; ++p1) {
            for (int p2 = 0; p2 <= 4; ++p2) {
                const parental_genotype g = make_parental_genotype(p1, p2);
                const zygote_classes z = zygote_dosage_classes(tetraploid_gametes(g[0], g[1], g[2], g[3], alpha),
                                                               tetraploid_gametes(g[4], g[5], g[6], g[7], alpha));
                double sum = 0.0;
                for (int i = 0; i < z.class_count; ++i) sum += z.classes[i].probability;
                EXPECT_NEAR(sum, 1.0, 1e-14) << p1 << "x" << p2 << " alpha " << alpha;
            }
        }
    }
}
