// The markers that take part in the pair analysis, renumbered in input order, with what the
// segregation test derived for each.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "gametes.h"
#include "marker_files.h"

struct kept_markers {
    int count = 0;
    int individual_count = 0;
    std::vector<int> input_number;             // 0-based position in the input file
    std::vector<std::string> name;             // 30 characters, blank-padded
    std::vector<int> p1_dosage, p2_dosage;
    // cell[m * individual_count + ind]: the score 0 to 4, or 5 for a missing score, so that
    // a pair of scores indexes a 6 x 6 count table directly.
    std::vector<std::uint8_t> cell;
    std::vector<parental_genotype> genotype;   // set by the segregation tests
    std::vector<double> segregation_probability;
};

inline constexpr int missing_cell = 5;

// Copies the markers at the given input positions (in that order) out of the file's data.
// Scores must lie in 0 to 4 or be 9.
kept_markers copy_kept_markers(const marker_scores& data, const std::vector<int>& keep);
