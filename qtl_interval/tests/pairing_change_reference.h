// The tests' own statement of a change of pairing in the 144-state chain (states c * 16 + s),
// written from the model's definition rather than from the chain's tables, so that tests of the
// chain and of the passes built on it can enumerate the paths independently.
#pragma once
#include "pairing_configurations.h"

// True when state y is state x with parent p's pairing changed (p = 0: P1, 1: P2): p's pairing
// differs, the other parent's pairing is kept, p's gamete index is kept, and the genotype is the same.
inline bool pairing_changed(const configuration_tables& conf, int p, int x, int y) {
    const int cx = x / 16, cy = y / 16, sx = x % 16, sy = y % 16;
    const int own_x = p == 0 ? cx / 3 : cx % 3, own_y = p == 0 ? cy / 3 : cy % 3;
    const int other_x = p == 0 ? cx % 3 : cx / 3, other_y = p == 0 ? cy % 3 : cy / 3;
    const int gam_x = p == 0 ? sx % 4 : sx / 4, gam_y = p == 0 ? sy % 4 : sy / 4;
    return own_x != own_y && other_x == other_y && gam_x == gam_y && conf.genotype[cx][sx] == conf.genotype[cy][sy];
}
