// Everything the report found in a folder, read and matched up: the inputs of the page.
#pragma once
#include <string>
#include <vector>

#include "permutation_file.h"
#include "report_figures.h"
#include "report_inputs.h"

struct permutation_entry {
    std::string prefix;                  // "A_B" of A_B_k.perm
    permutation_results results;
};

struct model_report {
    std::string path;
    bool allele_pair = false;            // the allele-pair program's report (else the simple models')
    std::vector<best_model> models;
};

// One trait on one linkage group: the key numbers of the interval mapping and its permutations.
struct qtl_result {
    std::string group;                   // map stem
    std::string trait_stem;
    int trait = 0;
    std::string trait_name;
    double best_position = 0.0;
    double best_lod = 0.0;
    double variance_percent = 0.0;
    support_interval interval;
    const permutation_results* permutations = nullptr;   // null when none were found
};

// One run of the genome scan: the tables qtl_genome wrote under one prefix.
struct genome_run {
    std::string prefix;
    genome_scan scan;
    std::vector<genome_thresholds> thresholds;
    std::vector<genome_peak> peaks;
    std::vector<genome_qtl> qtls;        // the final multiple-QTL models
    std::vector<model_step> steps;       // their search paths and "final" rows
    bool has_peaks = false;
    bool has_model = false;              // PREFIX_qtl.tsv was read (a run with --single, or an older one, has none)
    bool has_steps = false;
};

struct figure_entry {
    std::string section;                 // "genome", "effects", "genome_map", "maps", "pairs", "groups", "qtl"
    std::string file;                    // name inside figures/
    std::string caption;
    double width = 0.0;                  // the figure's width in points
    std::string summary;                 // a short title, for a figure the page shows folded
};

struct report_contents {
    std::string folder;
    std::string title;
    std::vector<pairwise_summary> pairwise;
    std::vector<grouping_tree> trees;
    std::vector<linkage_map> maps;
    std::vector<pair_matrix> map_pairs;  // per map: its pairs from the .SNPpwd file that holds most of them
    std::vector<lod_profile_file> profiles;
    std::vector<permutation_entry> permutations;
    std::vector<model_report> model_reports;
    std::vector<qtl_result> qtls;
    std::vector<genome_run> genomes;     // qtl_genome's tables, one run per prefix
    std::vector<map_report> map_reports; // snp_map's reports (.mapout)
    std::vector<figure_entry> figures;
    std::vector<std::string> notes;      // what was skipped, and why
};

// Reading: every kind of output file of the folder, each skipped with a note when absent or unreadable.
void collect_maps(report_contents& report);
void collect_pairwise(report_contents& report);
void collect_trees(report_contents& report);
void collect_lod_profiles(report_contents& report);
void collect_permutations(report_contents& report);
void collect_model_reports(report_contents& report);
void collect_genome_runs(report_contents& report);
void collect_map_reports(report_contents& report);
// The key numbers of every trait on every linkage group, with its permutation thresholds.
void match_qtl_results(report_contents& report);
// Draws every figure the contents allow into `figures_folder` and lists them in report.figures.
void draw_figures(report_contents& report, const std::string& figures_folder);
// Writes a text file (lines ended CR LF) under a temporary name, renamed when complete.
void write_text_output(const std::string& path, std::string_view text);

// The names of the regular files in a folder that end in `suffix`, in natural order (LG2 before
// LG10; files being written, "*.incomplete", are left out).
std::vector<std::string> files_ending_in(const std::string& folder, const std::string& suffix);
// The whole content of a file; false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& text);
// The thresholds of a trait in a genome run, or null.
const genome_thresholds* find_thresholds(const genome_run& run, const std::string& trait);
// The map of a group (the map whose stem is the group's name), or null.
const linkage_map* find_map(const report_contents& report, const std::string& group);
// The permutation results for trait k of a results prefix, or null.
const permutation_results* find_permutations(const report_contents& report, const std::string& prefix, int trait);

// The page: one self-contained HTML file that shows the figures from figures/ beside it.
std::string report_page(const report_contents& report);
