// A parent's phase codes: the renumberings of its homologues, its dosage and shared alleles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "phase_codes.h"

// The 4! = 24 orders of homologues 0 to 3 come sorted, identity first and reversal last. Each
// entry, once sorted, is 0 1 2 3, so every one is a true permutation.
TEST(PhaseCodes, TwentyFourDistinctRenumberingsInLexicographicOrder) {
    const auto& perms = homologue_permutations();
    ASSERT_EQ(perms.size(), 24u);
    EXPECT_EQ(perms.front(), (std::array<int, 4>{0, 1, 2, 3}));
    EXPECT_EQ(perms.back(), (std::array<int, 4>{3, 2, 1, 0}));
    EXPECT_TRUE(std::is_sorted(perms.begin(), perms.end()));
    const std::set<std::array<int, 4>> distinct(perms.begin(), perms.end());
    EXPECT_EQ(distinct.size(), 24u);
    for (const auto& p : perms) {
        std::array<int, 4> sorted = p;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::array<int, 4>{0, 1, 2, 3}));
    }
}

// carried_alleles counts the 2s among a marker's four codes. homologues_carrying_both counts
// positions holding a 2 at both markers and is checked in both argument orders.
TEST(PhaseCodes, DosageAndHomologuesCarryingBoth) {
    struct row {
        std::array<int, 4> at_i, at_j;
        int dosage_i, both;
    };
    const row rows[] = {
        {{1, 1, 1, 1}, {2, 2, 2, 2}, 0, 0},
        {{2, 1, 1, 1}, {2, 1, 1, 1}, 1, 1},   // coupling
        {{2, 1, 1, 1}, {1, 2, 1, 1}, 1, 0},   // repulsion
        {{2, 2, 1, 1}, {1, 2, 2, 1}, 2, 1},
        {{2, 2, 2, 1}, {2, 2, 2, 2}, 3, 3},
        {{2, 2, 2, 2}, {2, 2, 2, 2}, 4, 4},
    };
    for (const row& r : rows) {
        EXPECT_EQ(carried_alleles(r.at_i), r.dosage_i);
        EXPECT_EQ(carried_alleles(r.at_i.data()), r.dosage_i);
        EXPECT_EQ(homologues_carrying_both(r.at_i.data(), r.at_j.data()), r.both);
        EXPECT_EQ(homologues_carrying_both(r.at_j.data(), r.at_i.data()), r.both);
    }
    // a phase read up to its first bad code counts the 2s before it only
    const int codes[4] = {2, 1, 7, 2};
    // The second argument is the number of codes read: 2 reads 2 and 1, giving 1, so the 2 after
    // the 7 is left out, and 0 reads nothing.
    EXPECT_EQ(carried_alleles(codes, 2), 1);
    EXPECT_EQ(carried_alleles(codes, 0), 0);
}
