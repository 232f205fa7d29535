// The nine pairing configurations of the genotype model: genotypes of their 16 states and the
// switches between states.
#include "pairing_configurations.h"

namespace {
constexpr int states = pairing_states;
constexpr int configurations = pairing_configuration_count;
}  // namespace

configuration_tables make_configuration_tables(const qtl_genotype_tables& tables) {
    // Gamete pairs (indices in pair order) that take one homologue from each bivalent, for the
    // pairings 1-2/3-4, 1-3/2-4 and 1-4/2-3 (the same indices serve P2 with 5-8).
    constexpr int allowed[3][4] = {{1, 2, 3, 4}, {0, 2, 3, 5}, {0, 1, 4, 5}};
    configuration_tables c{};
    for (int c1 = 0; c1 < 3; ++c1)
        for (int c2 = 0; c2 < 3; ++c2) {
            int conf = 3 * c1 + c2;
            int s = 0;
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) c.genotype[conf][s++] = 6 * allowed[c1][a] + allowed[c2][b];
            for (int a = 0; a < states; ++a)
                for (int b = 0; b < states; ++b)
                    c.switches[conf][a][b] = tables.difference[c.genotype[conf][a]][c.genotype[conf][b]];
        }
    return c;
}

const configuration_tables& pairing_configurations() {
    static const configuration_tables c = make_configuration_tables(make_qtl_genotype_tables());
    return c;
}

