// Genotype tables, expected dosages, compatibility and the genotype probabilities along the map.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "genotype_probabilities.h"
#include "qtl_genotype_tables.h"

namespace {

const qtl_genotype_tables tables = make_qtl_genotype_tables();

// Probabilities of one individual: scores per marker (9 = missing), all markers with one phase.
std::vector<double> probabilities_of(const std::vector<double>& positions, const std::array<int, 8>& phase,
                                     const std::vector<int>& scores, int* last_position = nullptr) {
    const int nm = static_cast<int>(positions.size());
    std::vector<int> dosages(nm * 36);
    for (int m = 0; m < nm; ++m) marker_genotype_dosages(phase, tables, &dosages[m * 36]);
    std::vector<unsigned char> compatibility(nm * 36);
    compatibility_table(nm, scores.data(), 1, dosages.data(), compatibility.data());
    hmm_map map = prepare_hmm_map(positions, recombination_fractions(positions));
    if (last_position) *last_position = map.last_grid_position;
    std::vector<double> prob((map.last_grid_position + 1) * 36);
    hmm_workspace work;
    genotype_probabilities(map, tables, compatibility.data(), work, prob.data());
    return prob;
}

TEST(genotype_tables, numbering_differences_and_indicators) {
    const int expected[][5] = {{0, 1, 2, 5, 6}, {1, 1, 2, 5, 7}, {6, 1, 3, 5, 6}, {35, 3, 4, 7, 8}};
    for (const auto& e : expected)
        for (int h = 0; h < 4; ++h) EXPECT_EQ(tables.homologues[e[0]][h], e[h + 1]) << "genotype " << e[0] + 1;
    EXPECT_EQ(tables.difference[0][0], 0);
    EXPECT_EQ(tables.difference[0][1], 1);    // 1 2 5 6 and 1 2 5 7
    EXPECT_EQ(tables.difference[0][7], 2);    // 1 2 5 6 and 1 3 5 7
    EXPECT_EQ(tables.difference[0][35], 4);   // 1 2 5 6 and 3 4 7 8
    for (int g = 0; g < 36; ++g) {
        double p1 = 0, p2 = 0;
        for (int h = 0; h < 4; ++h) p1 += tables.indicator[g][h], p2 += tables.indicator[g][h + 4];
        EXPECT_EQ(p1, 2.0);
        EXPECT_EQ(p2, 2.0);
    }
}

TEST(genotype_tables, dosages_letters_and_compatibility) {
    // P1 phase 2 2 1 1, P2 1 1 1 1: pair (1,2) carries two alleles, (3,4) none, the rest one.
    int dosage[36];
    marker_genotype_dosages({2, 2, 1, 1, 1, 1, 1, 1}, tables, dosage);
    const int by_p1_pair[6] = {2, 1, 1, 1, 1, 0};
    for (int g = 0; g < 36; ++g) EXPECT_EQ(dosage[g], by_p1_pair[g / 6]) << g;
    // A digit outside 0-8 carries no allele.
    marker_genotype_dosages({9, 2, 1, 1, 2, 1, 1, 1}, tables, dosage);
    EXPECT_EQ(dosage[0], 2);   // 1 2 5 6: homologues 2 and 5
    EXPECT_EQ(dosage[35], 0);  // 3 4 7 8

    EXPECT_EQ(phase_letter(0), 'O');
    EXPECT_EQ(phase_letter(1), 'A');
    EXPECT_EQ(phase_letter(2), 'B');
    EXPECT_EQ(phase_letter(8), 'H');
    EXPECT_EQ(phase_letter(9), '?');
    EXPECT_EQ(phase_letter(-1), '?');

    // Scores 2, 9 and 3 at three markers of that phase.
    std::vector<int> dosages(3 * 36);
    for (int m = 0; m < 3; ++m) marker_genotype_dosages({2, 2, 1, 1, 1, 1, 1, 1}, tables, &dosages[m * 36]);
    const int scores[3] = {2, 9, 3};
    unsigned char c[3 * 36];
    compatibility_table(3, scores, 1, dosages.data(), c);
    for (int g = 0; g < 36; ++g) {
        EXPECT_EQ(c[g], g < 6 ? 1 : 0);
        EXPECT_EQ(c[36 + g], 1);
        EXPECT_EQ(c[72 + g], 0);
    }
}

TEST(genotype_tables, recombination_fractions) {
    std::vector<double> r = recombination_fractions({0.0, 50.0, 50.0});
    EXPECT_EQ(r[0], 0.0);
    EXPECT_NEAR(r[1], 0.5 * (1 - std::exp(-1.0)), 1e-15);
    EXPECT_NEAR(r[2], 0.5 * (1 - std::exp(-0.00002)), 1e-18);   // equal positions: 0.001 cM
    EXPECT_NEAR(r[2], 0.00001, 1e-9);
}

TEST(genotype_probabilities, missing_everywhere_gives_one_in_36) {
    int npos = 0;
    std::vector<double> p = probabilities_of({0.0, 12.5, 40.0}, {2, 1, 1, 1, 1, 2, 1, 1}, {9, 9, 9}, &npos);
    EXPECT_EQ(npos, 40);
    for (double v : p) EXPECT_NEAR(v, 1.0 / 36, 1e-14);
}

TEST(genotype_probabilities, one_marker_by_hand) {
    // P1 2 1 1 1, score 1: compatible are the 18 genotypes whose P1 pair holds homologue 1. In every
    // configuration 8 of the 16 states are compatible, so the weights are equal, each state's
    // posterior is 0.995/8 or 0.005/8, and each genotype lies in 4 of the 9 configurations.
    std::vector<double> p = probabilities_of({0.0}, {2, 1, 1, 1, 1, 1, 1, 1}, {1});
    ASSERT_EQ(p.size(), 36u);
    for (int g = 0; g < 36; ++g) {
        bool has_1 = tables.homologues[g][0] == 1;
        EXPECT_NEAR(p[g], has_1 ? 0.995 / 18 : 0.005 / 18, 1e-15) << g;
    }
}

TEST(genotype_probabilities, loci_grid_and_ends) {
    // Two markers at one position, the second not scored. At marker 1 each state keeps its
    // one-marker posterior (a = 0.995/8 with homologue 1, b = 0.005/8 without); marker 2, 0.001 cM
    // on, holds a(1-r) + br and b(1-r) + ar. The locus is the mean of the two rows.
    int npos = -1;
    std::vector<double> together = probabilities_of({0.0, 0.0}, {2, 1, 1, 1, 1, 1, 1, 1}, {1, 9}, &npos);
    ASSERT_EQ(npos, 0);
    const double a = 0.995 / 8, b = 0.005 / 8, r = 0.5 * (1 - std::exp(-0.00002));
    for (int g = 0; g < 36; ++g) {
        bool has_1 = tables.homologues[g][0] == 1;
        EXPECT_NEAR(together[g], 4.0 / 9 * (has_1 ? a - (a - b) * r / 2 : b + (a - b) * r / 2), 1e-16) << g;
    }

    // A map ending at 87.6 cM has grid points 0 to 87.
    const std::array<int, 8> phase = {2, 1, 1, 1, 1, 1, 2, 1};
    std::vector<double> longmap = probabilities_of({0.0, 30.0, 87.6}, phase, {1, 9, 0}, &npos);
    EXPECT_EQ(npos, 87);
    EXPECT_EQ(longmap.size(), 88u * 36);
    // Between the loci at 0 and 30 cM, row 10 is 2/3 of row 0 plus 1/3 of row 30 (the loci rows
    // sum to 1, so renormalizing changes nothing); every row sums to 1.
    for (int g = 0; g < 36; ++g)
        EXPECT_NEAR(longmap[10 * 36 + g], (2.0 / 3) * longmap[g] + (1.0 / 3) * longmap[30 * 36 + g], 1e-14);
    for (int x = 0; x <= 87; ++x) {
        double sum = 0;
        for (int g = 0; g < 36; ++g) sum += longmap[x * 36 + g];
        EXPECT_NEAR(sum, 1.0, 1e-14);
    }

    // The grid follows the map however long it is.
    std::vector<double> very_long = probabilities_of({0.0, 180.0, 400.5}, phase, {1, 9, 0}, &npos);
    EXPECT_EQ(npos, 400);
    EXPECT_EQ(very_long.size(), 401u * 36);

    // A map whose first marker lies at 5 cM: grid points 0 to 5 take the first locus's row.
    std::vector<double> late = probabilities_of({5.0, 8.0}, phase, {1, 0}, &npos);
    EXPECT_EQ(npos, 8);
    for (int x = 1; x <= 5; ++x)
        for (int g = 0; g < 36; ++g) EXPECT_EQ(late[x * 36 + g], late[g]);
    EXPECT_NE(late[6 * 36], late[0]);
}

TEST(genotype_probabilities, conflicting_scores_everywhere_do_not_break_the_weights) {
    // Scores of 4 where every genotype expects 0, at 400 markers: every best path is far below
    // the smallest double, yet the configurations still share the weight equally.
    std::vector<double> positions(400);
    for (int m = 0; m < 400; ++m) positions[m] = 0.25 * m;
    std::vector<double> p = probabilities_of(positions, {1, 1, 1, 1, 1, 1, 1, 1}, std::vector<int>(400, 4));
    for (double v : p) {
        ASSERT_TRUE(std::isfinite(v));
        EXPECT_NEAR(v, 1.0 / 36, 1e-12);
    }
}

TEST(genotype_probabilities, informative_markers_find_the_inherited_homologues) {
    // P1 homologue 1 alone carries the allele at markers 0 and 20 cM, homologue 2 at 10 cM;
    // a child scored 1, 0, 1 carries homologue 1 and not 2 all along.
    const int nm = 3;
    const std::array<int, 8> phases[3] = {{2, 1, 1, 1, 1, 1, 1, 1}, {1, 2, 1, 1, 1, 1, 1, 1},
                                          {2, 1, 1, 1, 1, 1, 1, 1}};
    std::vector<double> positions = {0.0, 10.0, 20.0};
    std::vector<int> dosages(nm * 36);
    for (int m = 0; m < nm; ++m) marker_genotype_dosages(phases[m], tables, &dosages[m * 36]);
    const int scores[3] = {1, 0, 1};
    std::vector<unsigned char> compatibility(nm * 36);
    compatibility_table(nm, scores, 1, dosages.data(), compatibility.data());
    hmm_map map = prepare_hmm_map(positions, recombination_fractions(positions));
    std::vector<double> prob(21 * 36);
    hmm_workspace work;
    genotype_probabilities(map, tables, compatibility.data(), work, prob.data());
    // Each marker on its own already gives odds of 0.995 to 0.005 for what it sees.
    for (int x : {0, 10, 20}) {
        double with_1 = 0, with_2 = 0;
        for (int g = 0; g < 36; ++g) {
            if (tables.homologues[g][0] == 1) with_1 += prob[x * 36 + g];
            if (tables.homologues[g][0] == 2 || tables.homologues[g][1] == 2) with_2 += prob[x * 36 + g];
        }
        if (x == 10) {
            EXPECT_LT(with_2, 0.01);
        } else {
            EXPECT_GT(with_1, 0.99) << x;
        }
    }
}

}  // namespace
