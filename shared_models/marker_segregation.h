// Segregation test of one marker: do the offspring dosages fit the ratio that the parents'
// dosages predict under random bivalent pairing without double reduction?
#pragma once
#include "gametes.h"

struct segregation_result {
    parental_genotype genotype{};
    double chi = 0.0;            // -99 for a void test
    int classes = 0;             // number of expected classes
    double probability = 0.0;    // -99 for a void test
};

// The chi and probability of a void test.
inline constexpr double void_segregation = -99.0;

// scores[n]: the scored dosages (missing ones left out). A score the parents cannot give, or
// no score at all, makes the test void.
segregation_result test_marker_segregation(int n, const int* scores, int p1_dosage, int p2_dosage);
