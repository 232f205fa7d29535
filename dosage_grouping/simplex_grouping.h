// Single-linkage grouping of one parent's simplex markers at three thresholds, the new names
// that carry each marker's group letters, and the renaming of the kept markers.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "marker_classes.h"
#include "text_files.h"

// One merge of the clustering: marker `absorbed` joins the cluster that goes on under
// `survivor` (both 0-based positions in the list) at distance `level`.
struct merge_step {
    int absorbed;
    int survivor;
    double level;
};

// Share of offspring with different dosages, for every pair of the list.
// distance: n x n, row-major (n = list size); the diagonal is 1. Pairs with no individual
// scored in both are at distance 1.
void simplex_distances(const class_list& list, int individual_count, std::vector<double>& distance);

// Agglomerative single linkage: the n - 1 merges in order. distance (n x n) is overwritten.
std::vector<merge_step> single_linkage(std::vector<double>& distance, int n);

// Groups after the merges whose level is at most threshold, never more than n - 2 of them.
// group: n group numbers from 1, numbered by their first member. Returns the number of groups.
int cut_groups(const std::vector<merge_step>& merges, int n, double threshold, std::vector<int>& group);

// Prefix of group g (from 1) in the new names: "A_", ..., "AA_", ..., "AAA_", ..., "A1_", ...
std::string group_prefix(int g);

// The new name a marker starts from: an underscore and 39 blanks.
std::string initial_new_name();

// Clusters the parent's simplex list, writes the groups at 0.30, 0.20 and 0.10 to pair_file and
// the relabelled list after each threshold to parent_file, and leaves the new names (one per
// entry) in new_names.
void group_simplex_markers(out_file* pair_file, out_file* parent_file, int parent, std::string_view configuration,
                           const class_list& simplex, int individual_count, const dosage_layouts& layouts,
                           std::vector<std::string>& new_names);

// One parent's simplex list with the new names its grouping gave (grouped false: none given).
struct named_simplex_list {
    const class_list* simplex;
    const std::vector<std::string>* new_names;
    bool grouped;
};

// Gives every kept marker the new name of its simplex entry ("Blank" when it has none),
// writes the matches and the "Renamed loci" table to the report and a progress line per marker
// to the console.
void rename_kept_markers(out_file* report, const std::vector<std::string>& kept_names,
                         const named_simplex_list& parent1, const named_simplex_list& parent2);
