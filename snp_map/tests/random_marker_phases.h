// Phases of the markers of a family drawn in the model tests: marker m is simplex or duplex in
// P1 only, P2 only or both (m % 3), on homologues drawn at random from `random`.
#pragma once
#include <array>
#include <random>
#include <vector>

inline std::vector<std::array<int, 8>> random_marker_phases(int M, std::mt19937& random) {
    std::vector<std::array<int, 8>> phases;
    for (int m = 0; m < M; ++m) {
        std::array<int, 8> ph;
        ph.fill(1);
        const int kind = m % 3;   // P1 only, P2 only, both
        for (int p = 0; p < 2; ++p) {
            if ((kind == 0 && p == 1) || (kind == 1 && p == 0)) continue;
            const int dose = 1 + static_cast<int>(random() % 2);
            for (int k = 0; k < dose;) {
                const int h = static_cast<int>(random() % 4);
                if (ph[4 * p + h] == 1) {
                    ph[4 * p + h] = 2;
                    ++k;
                }
            }
        }
        phases.push_back(ph);
    }
    return phases;
}
