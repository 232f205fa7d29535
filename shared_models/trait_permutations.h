// Random permutations of one trait's values over the individuals.
#pragma once
#include <cstdint>
#include <vector>

// The generator's second seed, fixed for every run.
inline constexpr std::int32_t permutation_second_seed = 1234567890;

// values: ni trait values. Returns np x ni values, row j holding permutation j+1: the generator
// is started once from (seed, permutation_second_seed), and each permutation shuffles further
// the order left by the one before, drawing on from the same stream. Missing values move with
// the others.
std::vector<double> make_trait_permutations(const std::vector<double>& values, int permutation_count,
                                            std::int32_t seed);
