// The final grouping of a grouping report (.SNPchi), checked against the marker file it came from.
#pragma once
#include <string>
#include <vector>

#include "marker_files.h"
#include "text_files.h"

// group[m]: the group of marker m (file order). A report that does not belong to the marker file
// (other marker count, numbers or names) stops the run with a message naming both files.
std::vector<int> read_final_grouping(in_file* report, const marker_scores& data, const std::string& marker_file);

// The markers of each group (file order), groups numbered 1.. as in the report; groups absent
// from the report are empty.
std::vector<std::vector<int>> group_members(const std::vector<int>& group);
