// The report's figures, each returned as the text of a standalone SVG file with its width.
#pragma once
#include <array>
#include <span>
#include <string>
#include <vector>

#include "report_inputs.h"
#include "support_interval.h"

struct drawn_figure {
    std::string svg;
    double width = 0.0;       // points
};

// ---- LOD profile of one trait along one or more linkage groups, side by side ----
struct profile_panel {
    std::string group_label;                 // the linkage group (map stem)
    std::vector<double> positions;           // cM
    std::vector<double> lods;
    std::vector<double> marker_positions;    // drawn as ticks along the position axis
    double threshold = 0.0;                  // 95% permutation threshold; NaN when there is none
    int permutations = 0;
};
struct profile_figure {
    std::string trait_name;
    std::vector<profile_panel> panels;
};
drawn_figure draw_lod_profile(const profile_figure& figure);

// ---- a linkage map with the phases of every marker in both parents ----
// A QTL drawn on a map: its support interval as a bar, its position as a triangle, its label
// (the trait, and the QTL's number in a multiple-QTL model) beside the bar.
struct map_qtl {
    std::string label;
    double position = 0.0;                   // cM
    double from = 0.0, to = 0.0;             // the support interval, cM
    std::string description;                 // shown on hovering
};
drawn_figure draw_linkage_map(const linkage_map& map, std::span<const map_qtl> qtls);

// ---- the genome: every group's LOD profile side by side on one axis, for one trait ----
struct genome_panel {
    std::string label;                       // the group's short name under its panel
    std::vector<double> positions;           // cM
    std::vector<double> lods;
    std::vector<double> marker_positions;    // ticks along the axis (none when its map is not there)
    std::vector<map_qtl> marks;              // the QTL (or peaks) of this group
};
struct genome_figure {
    std::string trait;
    std::vector<genome_panel> panels;        // in the order drawn, left to right
    std::array<double, 3> thresholds{};      // 90%, 95%, 99% genome-wide (NaN: none)
    std::string permutations;                // their number, as the table writes it
    std::string marks_meaning;               // what the marks are ("QTL of the final model", ...)
};
drawn_figure draw_genome_lod(const genome_figure& figure);

// ---- the eight homologue effects of each QTL of one trait, with their standard errors ----
struct effect_panel {
    std::string label;                       // "Q1: LG5 at 41.0 cM"
    std::array<double, 8> effects{};         // NaN where the model has none (aliased)
    std::array<double, 8> errors{};
};
drawn_figure draw_qtl_effects(const std::string& trait, std::span<const effect_panel> panels);

// ---- every linkage group side by side with its markers and the QTL on it ----
struct genome_map_group {
    std::string label;                       // short name under the group
    std::vector<double> positions;           // marker positions, cM
    std::vector<map_qtl> qtls;
};
drawn_figure draw_genome_map(std::span<const genome_map_group> groups, const std::string& title);

// ---- pairwise recombination fractions (upper triangle) and LODs (lower) in map order ----
drawn_figure draw_pair_heatmap(const linkage_map& map, const pair_matrix& pairs);

// ---- the average-linkage tree of the grouping, the groups coloured ----
drawn_figure draw_grouping_tree(const grouping_tree& tree);
