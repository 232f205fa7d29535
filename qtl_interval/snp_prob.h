// The scan of qtl_interval: every trait fitted at every grid position, with its console progress,
// the results table, the LOD profiles and the genotype means of the QTL model input file.
#pragma once
#include "qtl_files.h"
#include "qtl_scan.h"
#include "text_files.h"

// results: the results file (dependence messages during the scan, then the table and profiles);
// model_file: the QTL model input file; console: progress records.
void SNPprob(const genotype_grid& grid, const qtl_genotype_tables& tables, const trait_data& traits,
             out_file* results, out_file* model_file, out_file* console);
