// Average-linkage (group average) clustering of markers from their distances, the merge list
// with its cluster identifiers, and the cut of the tree into a number of groups.
#pragma once
#include <vector>

#include "text_files.h"

// One agglomeration step: the clusters represented by markers h < g (0-based) were joined at
// this height; g stands for the joined cluster from then on.
struct cluster_join {
    double height;
    int h;
    int g;
};

// One step of the merge list: height and the identifiers of the two clusters joined, smaller
// first. A single marker is identified by its number (1 to n); the cluster formed at step s
// (from 1) by n + s.
struct merge_step {
    double height;
    int first;
    int second;
};

// Joins the two closest active clusters n - 1 times. Among equal smallest distances the pair
// that comes last when the columns g are scanned in increasing order, and in each the rows
// h < g in increasing order, is taken. The distance of cluster k to the joined cluster is
// (n(g) D(k,g) + n(h) D(k,h)) * (1 / (n(g) + n(h))), cluster sizes before the join.
// distance: n*(n-1)/2 cells packed as in triangle_index (marker_pair_tests.h); updated in place.
// progress: console for the "position: " records, or nullptr.
// Each column keeps its smallest distance and row, repaired only where a join touches it, so
// a step costs about O(n) instead of a scan of the whole triangle.
std::vector<cluster_join> agglomerate(int n, std::vector<double>& distance, out_file* progress);

// The second walk over the steps: identifiers for the merge list (heights below 0 written as 0)
// and group_label [n], 1 to group_count, for the partition after step n - group_count; groups
// are numbered in the order of their lowest-numbered marker. The labelling stops at the first
// step higher than cut_off. group_count n (or more) leaves every marker in a group of its own.
void name_clusters(int n, const std::vector<cluster_join>& joins, int group_count, double cut_off,
                   std::vector<merge_step>& merge_list, std::vector<int>& group_label, out_file* progress);

// Both of the above.
void average_linkage(int n, std::vector<double>& distance, int group_count, double cut_off,
                     std::vector<merge_step>& merge_list, std::vector<int>& group_label, out_file* progress);
