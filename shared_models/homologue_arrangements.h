// Arrangements of two markers' allele codes on one parent's four homologues (its linkage phases).
#pragma once
#include <array>

// One parent's arrangement: the codes (1 or 2) of homologues 1-4 at marker i, then at marker j.
using parent_phase = std::array<int, 8>;

// The distinct arrangements of one parent, in the order they are found.
struct parent_phase_list {
    int count = 0;
    parent_phase items[24];
};

// a[4]: the parent's codes at marker i, homologue order kept; b[4]: its codes at marker j,
// placed in every permuted order. Arrangements that differ only by an order of the
// homologues are listed once.
parent_phase_list parent_phases(const int a[4], const int b[4]);
