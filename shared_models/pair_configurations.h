// Every configuration of a marker pair (an arrangement of P1 with one of P2) with its offspring
// classes, built once per combination of the two markers' parental dosages.
#pragma once
#include <cstdint>
#include <vector>
#include "class_polynomials.h"
#include "gametes.h"

// Codes 1 and 2 on four homologues allow at most 3 arrangements per parent for a pair.
inline constexpr int max_pair_configurations = 9;

struct pair_configuration {
    parent_phase p1, p2;          // the arrangements of P1 (homologues 1-4) and P2 (5-8)
    class_list classes;
    signed char class_of[25];     // index in classes of dosage pair (x, y) at 5x + y, or -1
    std::uint32_t class_mask;     // bit 5x + y set for every class the configuration gives
    int polynomial_id[25];        // per class: equal ids within a set for equal m[0..4]
    double null_log[25];          // per class: log10(T / 2304), its probability at r = 0.5
    double coefficient[25][5];    // per class: m[0..4] as reals
    int shape;                    // first configuration of the set with the same multiset of polynomials
};

// The configurations of one dosage combination, P1 arrangement outer, P2 inner (at most
// max_pair_configurations).
struct configuration_set {
    std::vector<pair_configuration> items;
};

// Sets for all 5^4 combinations of parental dosages, indexed by dosage_combination.
struct configuration_catalogue {
    std::vector<configuration_set> sets;
};

inline int dosage_combination(int p1_i, int p2_i, int p1_j, int p2_j) {
    return ((p1_i * 5 + p2_i) * 5 + p1_j) * 5 + p2_j;
}

// All configurations of a pair whose markers have the parental genotypes gi and gj.
configuration_set pair_configurations(const parental_genotype& gi, const parental_genotype& gj);
configuration_catalogue build_configuration_catalogue();
