// Distinct arrangements of a parent's codes at two markers over its four homologues.
#include "homologue_arrangements.h"

#include "phase_codes.h"

namespace {

// The renumberings in the order they are tried (indexes into homologue_permutations()): the
// order decides which arrangement of a set is found first, and so how the reports number the
// configurations.
constexpr int search_order[24] = {0, 15, 14, 21, 12, 4, 19, 7, 11, 16, 6, 1, 10, 17, 8, 2, 22, 9, 20, 23, 3, 13, 5, 18};

// True when some permutation q maps candidate c onto entry e: c at homologue q(h) equals e at h.
bool same_up_to_homologue_order(const parent_phase& c, const parent_phase& e) {
    for (const auto& q : homologue_permutations()) {
        bool all = true;
        for (int h = 0; h < 4 && all; ++h) {
            const int qh = q[h];
            all = c[qh] == e[h] && c[4 + qh] == e[4 + h];
        }
        if (all) return true;
    }
    return false;
}

}  // namespace

parent_phase_list parent_phases(const int a[4], const int b[4]) {
    const std::vector<std::array<int, 4>>& perms = homologue_permutations();
    parent_phase candidates[24];
    for (int row = 0; row < 24; ++row)
        for (int h = 0; h < 4; ++h) {
            candidates[row][h] = a[h];
            candidates[row][4 + h] = b[perms[search_order[row]][h]];
        }

    bool marked[24] = {};
    parent_phase_list list;
    for (int row = 0; row < 24; ++row) {
        if (marked[row]) continue;
        list.items[list.count++] = candidates[row];
        for (int later = row + 1; later < 24; ++later)
            if (!marked[later] && same_up_to_homologue_order(candidates[later], candidates[row]))
                marked[later] = true;
    }
    return list;
}
