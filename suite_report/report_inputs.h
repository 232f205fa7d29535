// What the report reads from the suite's output files. Every reader is lenient: a file that is
// not what its name says is skipped with a reason, since the report must not fail on a damaged
// or foreign file that it only draws from.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "permutation_file.h"
#include "plain_text.h"

// ---- LOD profiles: A_BLodprof.out of the interval mapping ----
struct profile_trait {
    int number = 0;                      // trait number, from 1
    std::string name;
    double best_position = 0.0;          // from the best-fit table (NaN when the table lacks the trait)
    double best_lod = 0.0;
    double variance_percent = 0.0;
    std::vector<double> positions;       // grid positions (cM) of the profile
    std::vector<double> lods;            // LOD at each; NaN where the file holds no number
};

struct lod_profile_file {
    std::string path;
    std::string prefix;                  // "A_B" of A_BLodprof.out
    std::string map_stem;                // A
    std::string trait_stem;              // B
    std::vector<std::string> marker_names;
    std::vector<double> marker_positions;
    std::vector<profile_trait> traits;
};
bool parse_lod_profile_file(std::string_view text, lod_profile_file& file, std::string& why);

// ---- linkage maps (.map) ----
struct linkage_map {
    std::string path;
    std::string stem;
    std::vector<std::string> names;               // without trailing blanks
    std::vector<double> positions;                // cM
    std::vector<std::array<int, 8>> phases;       // homologues 1-4 (P1), 5-8 (P2); 2 = carries the allele
};
bool parse_linkage_map(std::string_view text, linkage_map& map, std::string& why);

// ---- pair results (.SNPpwd), read as a stream: the files can be large ----
struct pairwise_summary {
    std::string path;
    std::string stem;
    long long markers = 0;               // markers analysed (after duplicate exclusion)
    long long pairs_promised = 0;        // the header's pair count
    long long pairs = 0;                 // pair records read
    long long pairs_lod3 = 0;            // of them with LOD at least 3
    long long duplicates = -1;           // markers dropped as duplicates (from .SNPout), -1 unknown
};

// The pairs of one map's markers in map order, n x n; r in the upper triangle (row < column),
// LOD in the lower; NaN where no pair record was found.
struct pair_matrix {
    int n = 0;
    std::vector<float> values;
    long long pairs_found = 0;
    std::string source;                  // the .SNPpwd path the pairs came from
};

// Reads the pair records of one file; for each map, a matrix of the pairs between its markers
// (matched by the first 20 characters of the names, as the map holds them).
bool read_pairwise_file(const std::string& path, const std::vector<linkage_map>& maps, pairwise_summary& summary,
                        std::vector<pair_matrix>& per_map, std::string& why);
// Markers dropped as duplicates, from the messages at the start of a .SNPout file; -1 when unreadable.
long long count_duplicate_messages(const std::string& path);

// ---- the grouping tree (.SNPchi) ----
struct grouping_tree {
    std::string path;
    std::string stem;
    std::vector<std::string> names;              // markers in file order
    std::vector<double> heights;                 // merge s: height
    std::vector<std::array<int, 2>> joined;      // merge s: cluster identifiers (1..n markers, n + s merges)
    std::vector<int> group;                      // final group of each marker (1..group_count)
    int group_count = 0;
};
bool parse_grouping_file(std::string_view text, grouping_tree& tree, std::string& why);

// ---- model programs: the best model of each trait (A_Bqmm.out, A_Bqmm_add.out) ----
struct best_model {
    std::string trait;
    std::string model;
    std::string adjusted_r2;             // as printed (percent)
    std::string sic;
};
std::vector<best_model> parse_model_report(std::string_view text);

// ---- the genome scan and multiple-QTL model (qtl_genome's tab-separated tables) ----
// A number of a table together with the text it was written as: the page shows the text, so that
// page and table agree to the last digit; figures draw the value ("NA" is NaN).
struct table_number {
    double value = 0.0;
    std::string text;
};

// PREFIX_scan.tsv: the LOD of every trait at every grid position of every group.
struct scan_group {
    std::string group;                            // the mapped-genotype file's stem
    std::vector<double> positions;                // cM
    std::vector<std::vector<double>> lods;        // [trait][position]
};
struct genome_scan {
    std::vector<std::string> traits;
    std::vector<scan_group> groups;               // in the file's order
};
bool parse_genome_scan(std::string_view text, genome_scan& scan, std::string& why);

// PREFIX_thresholds.tsv: the genome-wide thresholds of each trait.
struct genome_thresholds {
    std::string trait;
    table_number permutations;
    table_number seed;
    std::array<table_number, 3> lods;             // 90%, 95%, 99%
};
bool parse_genome_thresholds(std::string_view text, std::vector<genome_thresholds>& rows, std::string& why);

// PREFIX_peaks.tsv: the best position of every trait on every group, with its support interval.
struct genome_peak {
    std::string trait;
    std::string group;
    table_number position, lod, support_from, support_to, variance_pct;
    bool above_95 = false;
};
bool parse_genome_peaks(std::string_view text, std::vector<genome_peak>& rows, std::string& why);

// PREFIX_qtl.tsv: every QTL of each trait's final multiple-QTL model.
struct genome_qtl {
    std::string trait;
    std::string qtl;                              // 1, 2, ... within the trait
    std::string group;
    table_number position, support_from, support_to, lod_drop_one, variance_pct;
    std::array<table_number, 8> effects;          // homologues 1-4 of P1, 5-8 of P2
    std::array<table_number, 8> errors;           // their standard errors
};
bool parse_genome_qtls(std::string_view text, std::vector<genome_qtl>& rows, std::string& why);

// PREFIX_models.tsv: the search path of each trait and its final model ("final" rows).
struct model_step {
    std::string trait;
    std::string step;
    std::string action;                           // add, drop, refine or final
    std::string group;
    table_number position, qtl_count, model_lod, penalised_lod, variance_pct, residual_variance;
};
bool parse_model_steps(std::string_view text, std::vector<model_step>& rows, std::string& why);

// ---- the map report of snp_map (STEM.mapout): each group's key numbers ----
struct mapped_group {
    std::string group;                            // "1", "2", ... as the report numbers them
    std::string map_file;                         // STEM_LGk.map
    table_number markers, mapped, left_out, length, largest_gap;
};
struct map_report {
    std::string path;
    std::string stem;
    std::vector<mapped_group> groups;
};
bool parse_map_report(std::string_view text, map_report& report, std::string& why);

// ---- small helpers shared by the readers ----
// Names in the order a reader expects: runs of digits compare as numbers, so LG2 comes before
// LG10 (and the rest as plain characters).
bool natural_less(std::string_view a, std::string_view b);
// Short names of groups for labels: what is left after the prefix all of them share up to its last
// '_', '-' or '.' (example_LG1, example_LG2 -> LG1, LG2); the names themselves when nothing is shared.
std::vector<std::string> short_group_names(const std::vector<std::string>& groups);
// The lines of a text without their line ends (CR LF or LF).
std::vector<std::string_view> split_lines(std::string_view text);
// Columns first..last (from 1) of a line, blanks where the line is shorter.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last);
// A number in a fixed field: blanks around it allowed; false for anything else (asterisks too).
bool field_number(std::string_view text, double& value);
