// Exclusion of duplicate and near-duplicate markers before the pair analysis.
#pragma once
#include <vector>
#include "marker_files.h"
#include "text_files.h"

// Input positions (0-based, in input order) of the markers to keep. The first marker is
// always kept; a later marker is dropped when a kept one with the same parental scores
// differs from it by at most 2 summed over all individuals (a missing 9 counting as the
// number 9), and one message naming both goes to report.
std::vector<int> exclude_duplicate_markers(const marker_scores& data, out_file* report);

// Every marker kept.
std::vector<int> keep_all_markers(const marker_scores& data);
