// The text of every file the simulator writes: the suite's input files (CR LF line ends) and the
// tab-separated truth files (LF line ends).
#pragma once
#include <string>
#include <vector>
#include "cross_model.h"

// SNP dosage marker file of the given markers (indices into f.markers), in the given order.
// The same text serves as the dosage marker file (.loc).
std::string snp_file_text(const sim_family& f, const std::vector<int>& marker_indices);
// Map file of one chromosome (1-based): the count, then name (cols 1-20), position F6.2 in
// cols 28-33, P1 phase in cols 36-39, P2 phase in cols 41-44.
std::string map_file_text(const sim_family& f, int chrom);
// Trait file: T1 and T2 with four decimals, -99 for a missing value.
std::string trait_file_text(const sim_family& f);

std::string truth_markers_text(const sim_family& f);
std::string truth_pairs_text(const sim_family& f);
std::string truth_qtl_text(const sim_family& f);
std::string truth_qtl_genotypes_text(const sim_family& f);
std::string truth_individuals_text(const sim_family& f);
std::string truth_inheritance_text(const sim_family& f);
std::string truth_grid_text(const sim_family& f);
// Per individual, parent and chromosome: bivalent or quadrivalent (with its pairing switch
// point), and the crossovers on the two transmitted chromatids.
std::string truth_crossovers_text(const sim_family& f);
// Per chromosome and parent (and both): the realized map length, 100 cM x crossovers per
// transmitted chromatid.
std::string truth_lengths_text(const sim_family& f);

// Writes every file for the stem path DIR/STEM; returns the first path that could not be
// written, or an empty string when all went well.
std::string write_family_files(const sim_family& f, const std::string& stem_path, const std::string& run_note);
