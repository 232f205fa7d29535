// The report's figures, each returned as the text of a standalone SVG file with its width.
#pragma once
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

// ---- a linkage map with the homologues of both parents ----
struct map_qtl {
    std::string trait_name;
    support_interval interval;
};
drawn_figure draw_linkage_map(const linkage_map& map, std::span<const map_qtl> qtls);

// ---- pairwise recombination fractions (upper triangle) and LODs (lower) in map order ----
drawn_figure draw_pair_heatmap(const linkage_map& map, const pair_matrix& pairs);

// ---- the average-linkage tree of the grouping, the groups coloured ----
drawn_figure draw_grouping_tree(const grouping_tree& tree);
