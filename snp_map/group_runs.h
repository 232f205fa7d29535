// One group mapped on its own, and the state of a mapped group kept in a file between runs: what
// lets a scheduler map every linkage group as a job of its own (`snp_map --group K`) and finish
// the maps in one more job (`snp_map --finish`) with the same files as one whole run.
#pragma once
#include <string>
#include <vector>

#include "map_group.h"
#include "marker_screening.h"
#include "map_settings.h"
#include "marker_files.h"

// Maps group `label` (members: file numbers, in file order) or, when it has fewer than
// settings.min_group_markers markers, leaves them all out; tells the console how it went.
group_map map_one_group(const marker_scores& data, int label, const std::vector<int>& members, const map_settings& settings);

// Writes (staged) everything of a mapped group that the finishing step reads: the map, the
// markers left out, the fits that place markers of other groups. Doubles are written in
// hexadecimal, so that the group read back is the group that was mapped, bit for bit. The file
// also names the family it was made from (marker and individual counts, a checksum of the
// scores, the group's members).
void write_group_state(const std::string& name, const marker_scores& data, const group_map& g);

// Reads a file of write_group_state back; stops with a message naming the file when it is not
// the state of group `label` with these members of this family.
group_map read_group_state(const std::string& name, const marker_scores& data, int label, const std::vector<int>& members);

// The name of a group's state file: STEM_LGk.mapgroup.
std::string group_state_name(const std::string& stem, int label);
