// A small seeded random generator (xoshiro256** seeded by splitmix64) whose output is the
// same on every platform and library version, with the few distributions the simulator uses.
#pragma once
#include <cstdint>

struct sim_random {
    std::uint64_t s[4];
};

// A generator for one purpose: the same seed and stream number always give the same sequence,
// and different stream numbers give independent sequences.
sim_random make_random(std::uint64_t seed, std::uint64_t stream);
std::uint64_t next_u64(sim_random& g);
// Uniform on [0, 1) with 53 random bits.
double next_uniform(sim_random& g);
// Uniform integer in 0 .. n-1 (n > 0), without modulo bias.
int next_below(sim_random& g, int n);
// Exponential with the given mean.
double next_exponential(sim_random& g, double mean);
// Standard normal (Box-Muller, one value per call).
double next_normal(sim_random& g);
