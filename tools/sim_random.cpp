// The simulator's random generator: xoshiro256** seeded through splitmix64.
#include "sim_random.h"
#include <cmath>

namespace {
std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

sim_random make_random(std::uint64_t seed, std::uint64_t stream) {
    // Folds the stream number into the seed, so one seed with different streams starts splitmix64
    // from different points.
    std::uint64_t x = seed ^ (stream * 0xd1342543de82ef95ULL + 0x2545f4914f6cdd1dULL);
    sim_random g;
    for (auto& word : g.s) word = splitmix64(x);
    return g;
}

std::uint64_t next_u64(sim_random& g) {
    std::uint64_t* s = g.s;
    // The output comes from s[1] before the state moves on, and t is saved before s[1] is
    // overwritten below.
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

// Keeps the top 53 bits, which a double holds exactly; scaling by 2^-53 gives k/2^53, so the
// largest value is just below 1.
double next_uniform(sim_random& g) { return static_cast<double>(next_u64(g) >> 11) * 0x1.0p-53; }

int next_below(sim_random& g, int n) {
    const std::uint64_t range = static_cast<std::uint64_t>(n);
    // Draws at or above limit are redrawn so that every residue gets the same count of values. For
    // n = 3, UINT64_MAX % 3 is 0, so only UINT64_MAX itself is redrawn.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % range;
    std::uint64_t x;
    do x = next_u64(g);
    while (x >= limit);
    return static_cast<int>(x % range);
}

double next_exponential(sim_random& g, double mean) { return -mean * std::log1p(-next_uniform(g)); }

double next_normal(sim_random& g) {
    // 1 - u lies in (0, 1], so the logarithm is finite.
    const double u1 = 1.0 - next_uniform(g);
    const double u2 = next_uniform(g);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * 3.14159265358979323846 * u2);
}
