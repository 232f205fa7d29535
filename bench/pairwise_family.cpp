// Random dosage families with the segregation ratios of tetrasomic inheritance.
#include "pairwise_family.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Seeded from family_shape.seed, so the same seed always writes the same file.
struct rng {
    std::uint64_t state;
    std::uint64_t next() {   // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits of a draw, scaled by 2^-53, give a double in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// Parental dosage pairs with their weights (per mille).
struct parent_type {
    int p1, p2, weight;
};
// The weights add up to 1000, but write_random_family sums them itself, so they need not.
const parent_type mix[] = {
    {1, 0, 200}, {0, 1, 200}, {2, 0, 70}, {0, 2, 70}, {1, 1, 120}, {1, 2, 50}, {2, 1, 50},
    {2, 2, 40},  {3, 4, 40},  {4, 3, 40}, {1, 3, 25}, {3, 1, 25},  {2, 3, 15}, {3, 2, 15},
    {0, 0, 5},   {4, 4, 5},   {3, 0, 15}, {0, 3, 15},
};

// Dosage of a gamete (two of the parent's four homologues, drawn at random) from a parent of dosage d.
int gamete_dosage(rng& g, int d) {
    // Picks two different homologues out of four: second is drawn from 0..2 and moved past first,
    // so it can never equal it. Homologues numbered 4-d and up carry the allele. For example, with
    // d = 1 only homologue 3 carries it, so first = 3 and second = 0 give 1; with d = 4 every
    // index counts, giving 2.
    const int first = static_cast<int>(g.next() % 4);
    int second = static_cast<int>(g.next() % 3);
    if (second >= first) ++second;
    return (first >= 4 - d) + (second >= 4 - d);
}

}  // namespace

void write_random_family(const std::string& path, const family_shape& shape) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    rng g{shape.seed};
    int total = 0;
    for (const auto& t : mix) total += t.weight;
    std::fprintf(f, "%d %d\r\n", shape.individuals, shape.markers);
    std::string line;
    for (int m = 0; m < shape.markers; ++m) {
        // pick is walked down through the weights. For example, pick = 450 skips {1,0} and {0,1}
        // (50 left), and 50 < 70 stops at {2,0}.
        int pick = static_cast<int>(g.next() % static_cast<std::uint64_t>(total));
        const parent_type* t = mix;
        while (pick >= t->weight) pick -= (t++)->weight;
        line = "m" + std::to_string(m + 1) + " " + std::to_string(t->p1) + " " + std::to_string(t->p2);
        for (int i = 0; i < shape.individuals; ++i) {
            // A missing score is written as 9; otherwise the two gametes sum to 0..4, which is
            // always one digit.
            const int d = g.uniform() < shape.missing ? 9 : gamete_dosage(g, t->p1) + gamete_dosage(g, t->p2);
            line += ' ';
            line += static_cast<char>('0' + d);
        }
        line += "\r\n";
        std::fputs(line.c_str(), f);
    }
    std::fclose(f);
}
