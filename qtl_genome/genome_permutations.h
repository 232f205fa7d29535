// Genome-wide permutation test of one trait: each permutation shuffles the trait values among
// the individuals once and scans every linkage group with that shuffle; its statistic is the
// highest LOD over all groups and positions.
#pragma once
#include <cstdint>
#include <vector>

#include "qtl_genotype_tables.h"
#include "qtl_scan.h"
#include "text_files.h"

// grids: the genotype probabilities of every group (same individuals); values: ni trait values.
// The permutations are those of the permutation test program for the same seed: the generator
// of uniform_generator.h started once from (seed, permutation_second_seed), each permutation a
// further shuffle of the order left by the one before, missing values moved with the others.
// maxima: permutation_count genome-wide maxima; group_maxima (if not null):
// permutation_count x groups, the maximum of each group (its LOD at the first position with the
// strictly highest QTL log-likelihood). A trait with fewer than 8 values or without variation
// has LOD 0 at every position, so all its maxima are 0. Positions of all groups run in
// parallel; the results do not depend on the number of threads. progress (if not null) gets a
// line after each block of permutations.
void genome_permutation_maxima(const std::vector<const genotype_grid*>& grids, const qtl_genotype_tables& tables,
                               const std::vector<double>& values, int permutation_count, std::int32_t seed,
                               out_file* progress, double* maxima, double* group_maxima);

// True when the values (missing ones skipped) give LOD 0 at every position whatever their order:
// fewer than 8 of them, or all equal.
bool values_without_evidence(const std::vector<double>& values);
