// The scan of every permuted trait vector over the grid positions: the maximum LOD of each.
#pragma once
#include "qtl_scan.h"
#include "text_files.h"

// permuted: permutation_count x ni trait values; maxima: permutation_count LODs, each the LOD at
// the first position with the strictly highest QTL log-likelihood (0 for a trait with too few
// values). Writes "permutation " and the number of each permutation to the console, in order,
// as its group of permutations starts. Permutations and positions run in parallel (OpenMP);
// results do not depend on the number of threads.
void permutation_maxima(const genotype_grid& grid, const qtl_genotype_tables& tables, const double* permuted,
                        int permutation_count, out_file* console, double* maxima);
