// The scan of one trait over every linkage group: at each group and position the fit and LOD of
// interval mapping, and each group's best position.
#pragma once
#include <vector>

#include "qtl_genotype_tables.h"
#include "qtl_scan.h"

struct group_scan {
    std::vector<double> profile;    // npos + 1 LOD values
    trait_scan_result best;         // the first position with the strictly highest log-likelihood
};

// grids: every group's probabilities; values: ni trait values. One result per group, each the
// interval-mapping scan itself (weighted_regression at every position). Groups run in parallel.
std::vector<group_scan> scan_genome(const std::vector<const genotype_grid*>& grids, const qtl_genotype_tables& tables,
                                    const std::vector<double>& values);
