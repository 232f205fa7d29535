// The best position of each linkage group for one trait, with its support interval and whether
// it passes the genome-wide threshold.
#pragma once
#include <vector>

#include "genome_scan.h"
#include "qtl_significance.h"
#include "support_interval.h"
#include "weighted_regression.h"

struct genome_peak {
    int group = 0;                  // index into the scans
    int position = 0;               // cM
    regression_fit fit;             // the fit at the peak: LOD, % variance, effects
    support_interval support;       // around the group's highest LOD, ends interpolated
    qtl_verdict above = qtl_verdict::none;   // the LOD at the 95 % threshold
};

// One peak per group, strongest (highest LOD) first, groups of equal LOD in their order.
// threshold_95: not a number when no permutations were made.
std::vector<genome_peak> genome_peaks(const std::vector<group_scan>& scans, double threshold_95);
