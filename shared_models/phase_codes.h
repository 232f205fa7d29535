// A parent's phase codes: the renumberings of its four homologues, and the dosage and shared
// alleles that its codes (1 or 2 per homologue, 2 for the scored allele) tell.
#pragma once
#include <array>
#include <vector>

// The 24 ways to renumber one parent's four homologues, in lexicographic order: perm[j] is the
// new number (0-based) of homologue j.
const std::vector<std::array<int, 4>>& homologue_permutations();

// codes[homologues]: the number of homologues with code 2, the parent's dosage (four homologues
// unless fewer are given).
inline int carried_alleles(const int* codes, int homologues = 4) {
    int d = 0;
    for (int h = 0; h < homologues; ++h) d += codes[h] == 2;
    return d;
}
inline int carried_alleles(const std::array<int, 4>& codes) { return carried_alleles(codes.data()); }

// at_i[4], at_j[4]: one parent's codes at two markers. The number of its homologues that carry
// the scored allele of both.
inline int homologues_carrying_both(const int* at_i, const int* at_j) {
    int n = 0;
    for (int h = 0; h < 4; ++h)
        if (at_i[h] == 2 && at_j[h] == 2) ++n;
    return n;
}
