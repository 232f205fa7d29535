// The records qtl_interval writes: input echoes in the results file, the genotype-probability
// file (.rc5), and the results of the scan (results table, profiles, QTL model input file).
#pragma once
#include <string>
#include <vector>
#include "qtl_files.h"
#include "qtl_scan.h"
#include "record_layout.h"
#include "text_files.h"

// The nm markers (name, position, phases, scores of the ni individuals); with the seven blank
// columns after the name (first echo) or without them (second echo).
void write_marker_echo(out_file* out, const mapped_genotypes& markers, bool blank_columns);
// Trait names (A20, 2X each) and each individual's values (F8.3 each).
void write_trait_echo(out_file* out, const trait_data& traits);

// Per marker: "Locus", the phase letters of both parents and their gamete pairs, the genotype
// letters and the expected dosages (dosages: 36 values of this marker).
void write_marker_genotype_table(out_file* out, int marker_number, const std::array<int, 8>& phase,
                                 const int* dosages);
// The layout of a compatibility record for nm markers (parsed once per run).
record_layout compatibility_layout(int marker_count);
// Per genotype of one individual: homologues, 0/1 per marker and the number of compatible markers.
// compatibility: nm x 36 (marker-major).
void write_compatibility_records(out_file* out, const record_layout& layout, const qtl_genotype_tables& tables,
                                 int marker_count, const unsigned char* compatibility);
// An empty record, then one record per grid position: number, position, 36 probabilities.
// probabilities: (npos + 1) x 36.
void write_probability_block(out_file* out, int last_position, const double* probabilities);
// "Average weight for each genotype" and, per grid position, the mean over individuals.
void write_average_weights(out_file* out, const genotype_grid& grid);
