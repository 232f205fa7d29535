// L'Ecuyer's combined multiplicative congruential generator (moduli 2147483563 and 2147483399)
// and the shuffle that permutes trait values with it.
#pragma once
#include <cstdint>
#include <vector>

struct uniform_generator {
    std::int32_t s1 = 1, s2 = 1;
};

// Sets the state from two seeds. A first seed of 0 becomes 2147483562, one above 2147483562
// (as an unsigned number) is brought back into range; the second seed likewise with 2147483398.
void restart_generator(uniform_generator& g, std::int32_t a, std::int32_t b);

// A uniform number in (0, 1); advances the state (Schrage's method in 32-bit integers).
double next_uniform(uniform_generator& g);

// One forward Fisher-Yates pass over the order as it stands: position i (from 0) is exchanged
// with i + floor(u * (n - i)), the count taken through single precision.
void shuffle_order(uniform_generator& g, std::vector<int>& order);
