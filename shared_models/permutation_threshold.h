// Significance thresholds of a permutation test: order statistics of the permutation maxima.
#pragma once
#include <array>
#include <span>

// The levels reported, in percent.
inline constexpr std::array<int, 3> threshold_levels = {90, 95, 99};

// maxima: the n permutation maxima, in any order. The threshold at `percent` (1 to 100) is the
// k-th smallest, k = ceil(n percent / 100) in whole numbers (at least 1), so that at least that
// share of the maxima lies at or below it. Not a number when n is 0.
double permutation_threshold(std::span<const double> maxima, int percent);
