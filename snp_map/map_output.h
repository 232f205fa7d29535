// The files of a mapped group: the map (.map), its markers' scores in map order (.SNPloc), and
// the readable report (.mapout) of every group.
#pragma once
#include <string>
#include <vector>

#include "map_group.h"
#include "marker_files.h"
#include "text_files.h"

// Name of a marker in the map and group files: the first 20 characters (the map file's field).
std::string map_name(const std::string& name);

// The count record, then one record per marker by A20, 7X, F6.2, 2X, 4I1, 1X, 4I1.
void write_map_file(out_file* out, const marker_scores& data, const group_map& g);
// Header "individuals markers", then name, P1 and P2 dosage and every score, in map order.
void write_group_markers(out_file* out, const marker_scores& data, const group_map& g);

// The report's head, one group's section, and the closing list of left-out markers.
void write_report_head(out_file* out, const std::string& marker_file, const std::string& grouping, int groups_mapped,
                       int individuals,
                       bool double_reduction);
// individual_names: the sample names of the marker file's individuals (STEM_individuals.tsv), or
// none; individuals left out are named by them as well as by number.
void write_report_group(out_file* out, const marker_scores& data, const group_map& g, const std::string& map_file,
                        const std::vector<std::string>& individual_names = {});
void write_report_left_out(out_file* out, const marker_scores& data, const std::vector<group_map>& groups);
