// Order of the markers of one group: a global start from shortest-path distances through the
// graph of well-linked pairs, refined by one-dimensional weighted stress majorization.
#pragma once
#include <vector>

#include "map_function.h"
#include "pair_table.h"

struct group_order {
    std::vector<int> order;          // marker numbers of the table, in map order
    std::vector<double> position;    // their coordinates (cM-like), increasing along `order`
    std::vector<int> unlinked;       // markers outside the linked part of the group
};

group_order order_markers(const pair_table& table);

// Coordinates of markers by weighted stress majorization (weights LOD^2 on pairs with r <= 0.35
// and LOD >= 1, target distances in Haldane cM), from the starting coordinates given;
// `sweeps` Gauss-Seidel sweeps over the markers in order of their coordinates.
// Returns the stress at the end.
double refine_positions(const pair_table& table, const std::vector<int>& markers, std::vector<double>& x, int sweeps);
