// Significance thresholds read from the maxima of a permutation test.
#pragma once
#include <vector>

// The threshold at `percent` (1 to 100): the k-th smallest of the n maxima, k = ceil(n percent
// / 100), so that at least that share of the permutations stays at or below it and a LOD counts
// as significant when it lies strictly above. Not a number when there are no maxima.
double permutation_threshold(std::vector<double> maxima, int percent);
