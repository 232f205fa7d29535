// e^x in plain arithmetic that a compiler can run side by side in vector lanes (no call, no
// table, no branch): x = k ln 2 + r with |r| <= ln 2 / 2, e^r by its Taylor series, 2^k put into
// the exponent bits. In double (lane_exp) the series runs to the 13th power (the rest below
// 2e-16 of it): within 4e-16 of e^x relative for |x| <= 700; the mixture sums of the block fit
// call it on exponents below 8. In single precision (lane_expf, for the screening pass of the
// block fit) it runs to the 7th power (the rest below 1e-8): within 2e-7 for |x| <= 87.
#pragma once
#include <bit>
#include <cstdint>

// The constants of each precision.
template <typename real> struct lane_exp_form;
template <> struct lane_exp_form<double> {
    using bits = std::int64_t;
    static constexpr int degree = 13, mantissa_bits = 52, bias = 1023;
    // ln 2 in two parts: the first has trailing zero bits, so that k times it is exact.
    static constexpr double ln2_high = 0x1.62e42fee00000p-1, ln2_low = 0x1.a39ef35793c76p-33;
};
template <> struct lane_exp_form<float> {
    using bits = std::int32_t;
    static constexpr int degree = 7, mantissa_bits = 23, bias = 127;
    static constexpr float ln2_high = 0.693359375f, ln2_low = -2.12194440e-4f;
};

template <typename real>
inline real lane_exp_in(real x) {
    using form = lane_exp_form<real>;
    using bits = typename form::bits;
    constexpr real log2_e = static_cast<real>(1.4426950408889634);
    // Adding 1.5 x 2^mantissa_bits rounds to an integer, which then sits in the low bits of the sum.
    constexpr real shifter = static_cast<real>(1.5) * static_cast<real>(bits{1} << form::mantissa_bits);
    const real shifted = x * log2_e + shifter;
    const real k = shifted - shifter;
    const real r = (x - k * form::ln2_high) - k * form::ln2_low;
    // Horner's scheme from 1/degree! down to 1/0!.
    constexpr auto inverse_factorial = [](int n) {
        real factorial = 1;
        for (int m = 2; m <= n; ++m) factorial *= static_cast<real>(m);
        return static_cast<real>(1) / factorial;
    };
    real p = inverse_factorial(form::degree);
#pragma GCC unroll 16
    for (int n = form::degree - 1; n >= 0; --n) p = p * r + inverse_factorial(n);
    const bits power = std::bit_cast<bits>(shifted) - std::bit_cast<bits>(shifter);
    return p * std::bit_cast<real>((power + form::bias) << form::mantissa_bits);
}

inline double lane_exp(double x) { return lane_exp_in(x); }
inline float lane_expf(float x) { return lane_exp_in(x); }
