// e^x in plain arithmetic that a compiler can run side by side in vector lanes (no call, no
// table, no branch): x = k ln 2 + r with |r| <= ln 2 / 2, e^r by its Taylor series to the 13th
// power (the rest below 2e-16 of it), 2^k put into the exponent bits. Within 4e-16 of e^x
// relative for |x| <= 700; the mixture sums of the block fit call it on exponents below 8.
// lane_expf is the same in single precision, for the screening pass of the block fit: e^r to
// the 7th power (the rest below 1e-8 of it), within 2e-7 of e^x relative for |x| <= 87.
#pragma once
#include <bit>
#include <cstdint>

inline double lane_exp(double x) {
    constexpr double log2_e = 1.4426950408889634;
    // ln 2 in two parts: the first has trailing zero bits, so that k times it is exact.
    constexpr double ln2_high = 0x1.62e42fee00000p-1;
    constexpr double ln2_low = 0x1.a39ef35793c76p-33;
    // Adding 1.5 x 2^52 rounds to an integer, which then sits in the low bits of the sum.
    constexpr double shifter = 0x1.8p52;
    const double shifted = x * log2_e + shifter;
    const double k = shifted - shifter;
    const double r = (x - k * ln2_high) - k * ln2_low;
    double p = 1.0 / 6227020800.0;   // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    const std::int64_t power = std::bit_cast<std::int64_t>(shifted) - std::bit_cast<std::int64_t>(shifter);
    return p * std::bit_cast<double>((power + 1023) << 52);
}

inline float lane_expf(float x) {
    constexpr float log2_e = 1.44269504f;
    constexpr float ln2_high = 0.693359375f;     // (few bits: k times it is exact)
    constexpr float ln2_low = -2.12194440e-4f;
    constexpr float shifter = 0x1.8p23f;
    const float shifted = x * log2_e + shifter;
    const float k = shifted - shifter;
    const float r = (x - k * ln2_high) - k * ln2_low;
    float p = 1.0f / 5040.0f;   // 1/7!
    p = p * r + 1.0f / 720.0f;
    p = p * r + 1.0f / 120.0f;
    p = p * r + 1.0f / 24.0f;
    p = p * r + 1.0f / 6.0f;
    p = p * r + 0.5f;
    p = p * r + 1.0f;
    p = p * r + 1.0f;
    const std::int32_t power = std::bit_cast<std::int32_t>(shifted) - std::bit_cast<std::int32_t>(shifter);
    return p * std::bit_cast<float>((power + 127) << 23);
}
