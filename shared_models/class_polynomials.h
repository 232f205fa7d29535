// Offspring classes of one pair configuration, each with its probability as a polynomial in
// the recombination fraction r between the two markers.
#pragma once
#include "homologue_arrangements.h"

// Offspring class (x, y): dosage x at marker i and y at marker j. m[k] counts the meiosis
// outcomes of both parents (48 x 48 in all) that give the class with k recombinant
// chromosomes, so the class probability is (1/144) * sum_k m[k] (1 - r)^(4-k) r^k.
struct class_polynomial {
    int x = 0, y = 0;
    int m[5] = {};
};

// The classes a configuration can produce (at most 25), ordered by x, then y.
struct class_list {
    int count = 0;
    class_polynomial items[25];
};

// Random bivalent pairing in both parents, no double reduction, recombination with
// probability r on every chromosome passed on.
class_list class_polynomials(const parent_phase& p1, const parent_phase& p2);

// T(c) = m[0] + ... + m[4]: 2304 times the class probability at r = 0.5.
inline int null_count(const class_polynomial& c) { return c.m[0] + c.m[1] + c.m[2] + c.m[3] + c.m[4]; }
