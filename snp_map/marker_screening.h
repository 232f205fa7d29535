// Which markers of a linkage group can be mapped: segregation, information, identical scores.
#pragma once
#include <string>
#include <vector>

#include "kept_markers.h"
#include "marker_files.h"

// Why a marker is not in the map (or, for `identical`, placed with the marker it copies).
enum marker_status {
    status_mapped = 0,
    status_distorted,        // distorted segregation
    status_no_information,   // too little linkage information
    status_identical,        // same scores as another marker: placed with it
    status_phase_undecided,
    status_fits_badly,
    status_group_too_small,
    status_unlinked,         // linked to no other marker of its group
    status_weak_end,         // held at an end of the map much farther out than its pairs allow
};

const char* status_reason(int status);

struct group_screen {
    std::vector<int> members;            // file numbers (0-based) of the group's markers, file order
    std::vector<int> status;             // per member
    std::vector<int> same_as;            // per member: file number of the marker it copies, or -1
    std::vector<double> segregation_p;   // per member; -1 when not tested
    std::vector<int> representatives;    // file numbers of the markers to order and phase
};

// Scores that the parents cannot give (no double reduction) count as missing in the pair model,
// whose classes have no room for a scoring error.
bool possible_dosage(int score, int p1_dosage, int p2_dosage);

// Segregation test (probability below min_segregation_p: distorted), markers that segregate from
// neither parent or have fewer than half of the individuals scored (no information), and
// identical scores with identical parental dosages (the later copies follow the first).
group_screen screen_group(const marker_scores& data, const std::vector<int>& members, double min_segregation_p);

// The representatives as the pair model reads them, impossible scores made missing.
kept_markers pair_model_markers(const marker_scores& data, const std::vector<int>& file_numbers);
