// Uniform random numbers and the shuffle of an order array.
#include "uniform_generator.h"

#include <utility>

void restart_generator(uniform_generator& g, std::int32_t a, std::int32_t b) {
    std::uint32_t ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    // A negative seed wraps to a large unsigned value: a = -1 gives 4294967295, and ua + 172 then
    // wraps again to 171.
    if (ua == 0)
        ua = 2147483562u;
    else if (ua > 2147483562u)
        ua = ua - 2147483562u < 2147483563u ? ua - 2147483562u : ua + 172u;
    if (ub == 0)
        ub = 2147483398u;
    else if (ub > 2147483398u)
        ub = ub - 2147483398u <= 2147483398u ? ub - 2147483398u : ub + 500u;
    g.s1 = static_cast<std::int32_t>(ua);
    g.s2 = static_cast<std::int32_t>(ub);
}

double next_uniform(uniform_generator& g) {
    // Schrage's method: 40014 * 53668 + 12211 = 2147483563, so s1 * 40014 reduced by the modulus
    // is formed without passing 32 bits. A negative result is moved back into range.
    std::int32_t k = g.s1 / 53668;
    g.s1 = 40014 * (g.s1 % 53668) - 12211 * k;
    if (g.s1 < 0) g.s1 += 2147483563;
    k = g.s2 / 52774;
    g.s2 = 40692 * (g.s2 % 52774) - 3791 * k;
    if (g.s2 < 0) g.s2 += 2147483399;
    // z lies in 1 to 2147483562 and the factor is about 1/2147483563, so the result stays inside
    // (0, 1).
    std::int32_t z = g.s1 - g.s2;
    if (z <= 0) z += 2147483562;
    return z * 4.65661305739176e-10;
}

void shuffle_order(uniform_generator& g, std::vector<int>& order) {
    const int n = static_cast<int>(order.size());
    for (int i = 0; i < n; ++i) {
        const double u = next_uniform(g);
        const double count = static_cast<double>(static_cast<float>(n - i));
        const int j = i + static_cast<int>(u * count);
        std::swap(order[i], order[j]);
    }
}
