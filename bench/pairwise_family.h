// Random dosage families for timing the pair analysis: unlinked SNP markers whose offspring
// scores follow the segregation ratios of their parents' dosages.
#pragma once
#include <cstdint>
#include <string>

struct family_shape {
    int individuals = 250;
    int markers = 2000;
    double missing = 0.01;       // fraction of offspring scores set to 9
    std::uint64_t seed = 1;
};

// Writes a .SNPloc file; the mix of parental dosages is mostly simplex and duplex in one or
// both parents, as in real families.
void write_random_family(const std::string& path, const family_shape& shape);
