// The clustering sections of the grouping report (.SNPchi): merge list, group blocks and the
// final group of every marker.
#pragma once
#include <vector>

#include "average_linkage.h"
#include "marker_files.h"
#include "text_files.h"

// An empty record, "Average linkage clustering", then per step: number, height, identifiers.
void write_merge_list(out_file* out, const std::vector<merge_step>& merge_list);

// Per group 1 to group_count: an empty record, "Linkage group ", g, then the group shaped as a
// marker file of its own: individual count and marker count, and per marker of the group in
// marker order its name and a record of its parental and individual scores.
// group_label [marker_count], 1 to group_count.
void write_group_blocks(out_file* out, const marker_scores& data, int group_count,
                        const std::vector<int>& group_label);

// An empty record, "Final grouping", then per marker: number, name, group.
void write_final_grouping(out_file* out, const marker_scores& data, const std::vector<int>& group_label);
