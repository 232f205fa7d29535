// Distinct arrangements of a parent's codes at two markers over its four homologues.
#include "homologue_arrangements.h"

const int homologue_permutations[24][4] = {
    {1, 2, 3, 4}, {3, 2, 4, 1}, {3, 2, 1, 4}, {4, 2, 3, 1}, {3, 1, 2, 4}, {1, 4, 2, 3},
    {4, 1, 3, 2}, {2, 1, 4, 3}, {2, 4, 3, 1}, {3, 4, 1, 2}, {2, 1, 3, 4}, {1, 2, 4, 3},
    {2, 4, 1, 3}, {3, 4, 2, 1}, {2, 3, 1, 4}, {1, 3, 2, 4}, {4, 3, 1, 2}, {2, 3, 4, 1},
    {4, 2, 1, 3}, {4, 3, 2, 1}, {1, 3, 4, 2}, {3, 1, 4, 2}, {1, 4, 3, 2}, {4, 1, 2, 3},
};

namespace {

// True when some permutation q maps candidate c onto entry e: c at homologue q(h) equals e at h.
bool same_up_to_homologue_order(const parent_phase& c, const parent_phase& e) {
    for (const auto& q : homologue_permutations) {
        bool all = true;
        for (int h = 0; h < 4 && all; ++h) {
            const int qh = q[h] - 1;
            all = c[qh] == e[h] && c[4 + qh] == e[4 + h];
        }
        if (all) return true;
    }
    return false;
}

}  // namespace

parent_phase_list parent_phases(const int a[4], const int b[4]) {
    parent_phase candidates[24];
    for (int row = 0; row < 24; ++row)
        for (int h = 0; h < 4; ++h) {
            candidates[row][h] = a[h];
            candidates[row][4 + h] = b[homologue_permutations[row][h] - 1];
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
