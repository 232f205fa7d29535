// Segregation test of one marker: do the offspring dosages fit the ratio that the parents'
// dosages predict under random bivalent pairing without double reduction?
#pragma once
#include "gametes.h"
#include "text_files.h"

struct segregation_result {
    parental_genotype genotype{};
    double chi = 0.0;            // -99 for a void test
    int classes = 0;             // number of expected classes
    double probability = 0.0;    // -99 for a void test
};

// scores[n]: the scored dosages (missing ones left out). When full is not null, the test's
// line is written to it (not for a void test). A score the parents cannot give, or no
// score at all, makes the test void.
segregation_result test_marker_segregation(int n, const int* scores, int p1_dosage, int p2_dosage, out_file* full);
