// The nine bivalent pairing configurations of a full-sib family (three pairings of each parent's
// four homologues) and, in each, the 16 QTL genotypes a gamete pair can give.
#pragma once
#include "qtl_genotype_tables.h"

inline constexpr int pairing_states = 16;
inline constexpr int pairing_configuration_count = 9;

struct configuration_tables {
    // genotype[c][s]: the QTL genotype (0-35) of state s of configuration c = 3 x (P1 pairing) +
    // (P2 pairing), pairings 1-2/3-4, 1-3/2-4, 1-4/2-3. s = 4a + b, a over P1's four gamete pairs,
    // b over P2's: bit 1 of a (b) picks the homologue of the first bivalent of P1 (P2), bit 0 that
    // of the second, so a change of one bit is one switch of homologue within a bivalent.
    int genotype[pairing_configuration_count][pairing_states];
    // switches[c][s][t]: homologues switched between states s and t (tables.difference).
    int switches[pairing_configuration_count][pairing_states][pairing_states];
};

configuration_tables make_configuration_tables(const qtl_genotype_tables& tables);

// Built once, never changed.
const configuration_tables& pairing_configurations();
