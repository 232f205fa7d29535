// The markers of one linkage group in map order, as the multipoint model reads them.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct group_markers {
    int count = 0;                              // markers, in map order
    int individual_count = 0;
    std::vector<std::array<int, 8>> phase;      // per marker: codes 1/2 of homologues 1-4, then 5-8
    std::vector<std::uint8_t> score;            // score[m * individual_count + i]: 0-4, or 9 missing
};
