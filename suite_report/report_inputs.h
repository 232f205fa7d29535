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

// ---- small helpers shared by the readers ----
// The lines of a text without their line ends (CR LF or LF).
std::vector<std::string_view> split_lines(std::string_view text);
// Columns first..last (from 1) of a line, blanks where the line is shorter.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last);
// A number in a fixed field: blanks around it allowed; false for anything else (asterisks too).
bool field_number(std::string_view text, double& value);
