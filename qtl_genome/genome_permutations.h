// Genome-wide permutation test of the traits of a run: each permutation shuffles the individuals
// once, the same shuffle for every trait, and scans every linkage group with it; its statistic
// for a trait is the highest LOD over all groups and positions.
#pragma once
#include <cstdint>
#include <vector>

#include "qtl_genotype_tables.h"
#include "qtl_scan.h"
#include "text_files.h"

// grids: the genotype probabilities of every group (same individuals); traits: T vectors of ni
// trait values. The permutations are those of the permutation test program for the same seed:
// the generator of uniform_generator.h started once from (seed, permutation_second_seed), each
// permutation a further shuffle of the order left by the one before, missing values moved with
// the others. The shuffles do not depend on the values, so every trait gets the same ones and
// the traits' columns are fitted together at each position; each trait's results are those of
// a run with that trait alone.
// Permutations first + 1 .. first + count of that stream are made (the first `first` shuffles
// are drawn and skipped), so that the permutations of a run can be split into blocks.
// maxima: T x count, trait-major (maxima[t * count + j]: trait t, permutation first + 1 + j);
// group_maxima (if not null): T x count x groups, the maximum of each group (its LOD at the first
// position with the strictly highest QTL log-likelihood). A trait with fewer than 8 values or
// without variation has LOD 0 at every position, so all its maxima are 0. Positions of all groups
// run in parallel; the results do not depend on the number of threads. progress (if not null)
// gets a line after each block of permutations.
void genome_permutation_maxima(const std::vector<const genotype_grid*>& grids, const qtl_genotype_tables& tables,
                               const std::vector<std::vector<double>>& traits, int first, int count,
                               std::int32_t seed, out_file* progress, double* maxima, double* group_maxima);

// True when the values (missing ones skipped) give LOD 0 at every position whatever their order:
// fewer than 8 of them, or all equal.
bool values_without_evidence(const std::vector<double>& values);
