// The files of a genome-wide run: the LOD of every trait at every group and position, the
// thresholds, the peaks with their support intervals, and a readable summary.
#pragma once
#include <string>
#include <vector>

#include "genome_peaks.h"
#include "genome_qtl_search.h"
#include "genome_scan.h"
#include "text_files.h"

struct trait_result {
    std::string name;                   // as in the trait file, without trailing blanks
    std::string note;                   // why the trait shows no evidence anywhere, or empty
    std::vector<group_scan> scans;      // per group
    std::vector<double> maxima;         // genome-wide maximum of each permutation
    double threshold[3] = {};           // at threshold_levels; not a number without permutations
    std::vector<genome_peak> peaks;     // strongest first
    qtl_search_result model;            // the multiple-QTL model (not searched with --single)
};

struct genome_run {
    std::vector<std::string> group_names;   // the mapped-genotype files' stems
    int individual_count = 0;
    int permutations = 0;
    int seed = 0;
    std::vector<trait_result> traits;
    bool multiple = false;              // the multiple-QTL models were searched
    bool penalty_given = false;         // --penalty, else each trait's 95% threshold
    qtl_search_settings settings;
};

// group, position_cM, then one LOD column per trait; a row per group and grid position.
void write_scan_table(out_file* out, const genome_run& run);
// trait, permutations, seed, lod_90, lod_95, lod_99.
void write_threshold_table(out_file* out, const genome_run& run);
// trait, group, position_cM, lod, support_from_cM, support_to_cM, variance_pct, above_95.
void write_peak_table(out_file* out, const genome_run& run);
// Per trait: the thresholds, the QTL above the 95 % threshold with their intervals and effects,
// or the strongest peak when none passes.
void write_summary(out_file* out, const genome_run& run);
