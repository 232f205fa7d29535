// The permuted trait vectors of a permutation test.
#include "trait_permutations.h"

#include <cstddef>
#include <new>

#include "stop.h"
#include "uniform_generator.h"

std::vector<double> make_trait_permutations(const std::vector<double>& values, int permutation_count,
                                            std::int32_t seed) {
    const std::size_t ni = values.size();
    std::vector<double> permuted;
    try {
        permuted.resize(ni * static_cast<std::size_t>(permutation_count));
    } catch (const std::bad_alloc&) {
        stop_out_of_memory();
    }
    std::vector<int> order(ni);
    for (std::size_t i = 0; i < ni; ++i) order[i] = static_cast<int>(i);
    // One start for the whole series: restarting before every permutation would make
    // permutation k the k-th power of the first, and bring back the unpermuted data.
    uniform_generator g;
    restart_generator(g, seed, permutation_second_seed);
    for (int j = 0; j < permutation_count; ++j) {
        shuffle_order(g, order);
        double* row = permuted.data() + static_cast<std::size_t>(j) * ni;
        for (std::size_t i = 0; i < ni; ++i) row[i] = values[order[i]];
    }
    return permuted;
}
