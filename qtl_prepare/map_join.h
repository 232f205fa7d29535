// Joining the markers of a linkage map with their dosage scores, and the phase checks of the
// check report.
#pragma once
#include <string>
#include <vector>
#include "marker_files.h"
#include "qtl_files.h"
#include "text_files.h"

// The scores and parental dosages taken for each map marker.
struct joined_map {
    std::vector<int> scored_marker;    // per map marker: index of the scored marker, -1 when none
    std::vector<int> p1_dosage, p2_dosage;   // 9 for an unmatched map marker
    std::vector<int> scores;           // scores[map marker * ni + individual]; 9 when unmatched
};

// Names are equal when they agree after trailing blanks are removed; the first scored marker
// of that name is taken. An unmatched map marker gets the missing code 9 for every individual,
// so that later programs do not read it as observations of dosage 0.
joined_map join_map_with_scores(const std::vector<map_marker>& map, const marker_scores& scored);

// Per map marker: its trimmed name, then "Match!" or the Q0002 record.
void write_match_records(out_file* report, const std::vector<map_marker>& map, const joined_map& joined);

// Per map marker: Q0005 records for phase digits other than 1 and 2, the summary record of
// phase counts and parental dosages, and Q0003 records where they differ (matched markers only).
void write_phase_checks(out_file* report, const std::vector<map_marker>& map, const joined_map& joined);
