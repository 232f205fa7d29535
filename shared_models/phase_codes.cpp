// The renumberings of a parent's four homologues.
#include "phase_codes.h"

#include <algorithm>

const std::vector<std::array<int, 4>>& homologue_permutations() {
    // Built once, on the first call. Starting from the sorted order lets next_permutation step
    // through all 24 orders before it returns false.
    static const std::vector<std::array<int, 4>> all = [] {
        std::vector<std::array<int, 4>> v;
        std::array<int, 4> p{0, 1, 2, 3};
        do v.push_back(p);
        while (std::next_permutation(p.begin(), p.end()));
        return v;
    }();
    return all;
}
