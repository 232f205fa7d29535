// WIDEST_VECTORS before a function builds it for several vector units (plain, AVX2, AVX-512)
// and runs the widest the processor has. Files that use it are built without fused multiply-add
// (-ffp-contract=off), so every unit computes the same values.
#pragma once

// (SUITE_PLAIN_VECTORS builds only the plain unit, to check that the others agree with it.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(SUITE_PLAIN_VECTORS)
#define WIDEST_VECTORS __attribute__((target_clones("default", "arch=x86-64-v3", "arch=x86-64-v4")))
#else
#define WIDEST_VECTORS
#endif
