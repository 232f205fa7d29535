// A phased map of one linkage group: screening, pairs, order, phases, multipoint distances.
#pragma once
#include <string>
#include <vector>

#include "map_settings.h"
#include "marker_files.h"
#include "marker_phasing.h"
#include "multipoint_model.h"

struct mapped_marker {
    int file_number = 0;           // 0-based line of the marker in the input file
    double position = 0.0;         // cM
    homologue_codes p1{}, p2{};    // phases
    double phase_lod[2] = {0, 0};  // multipoint log10 margin of each parent's phase; infinite: nothing to choose
    double error_rate = 0.0;       // expected share of wrong scores at the marker
    int same_as = -1;              // file number of the marker whose scores it repeats, or -1
};

struct left_out_marker {
    int file_number = 0;
    int status = 0;                // marker_status
    int same_as = -1;
};

struct group_map {
    int group = 0;                             // number in the grouping
    int member_count = 0;
    std::vector<mapped_marker> markers;        // map order
    std::vector<left_out_marker> left_out;     // file order
    bool mapped = false;                       // false: the whole group was skipped
    std::vector<int> left_out_individuals;     // 0-based: individuals whose scores the map does not use
    group_markers model;                       // the markers of the final fit (copies left out)
    std::vector<int> model_markers;            // their file numbers
    multipoint_fit fit;                        // their fit with the pairing fixed, for placing more markers
    multipoint_fit printed;                    // their fit behind the printed distances (pairing
                                               // changes allowed): likelihood, error rate and EM steps
                                               // of the report
};

group_map map_group(const marker_scores& data, int group, const std::vector<int>& members, const map_settings& settings);

// For each candidate (file numbers): the log10 likelihood of its best place and phase in the
// finished map against no linkage to it.
std::vector<double> linkage_to_map(const marker_scores& data, const group_map& g, const std::vector<int>& candidates,
                                   const map_settings& settings);

// Markers of other groups (file numbers) that the finished map holds well (settings.min_placement_lod)
// join it, each in its best slot and phase; the map is polished and fitted again. Returns the
// markers placed.
std::vector<int> adopt_markers(const marker_scores& data, group_map& map, const std::vector<int>& candidates,
                               const map_settings& settings);

// Individuals that fit a map far worse than the family (indices): scores the model takes as
// wrong above settings.max_individual_error and five times the median rate, or more than three
// times the median number of crossovers and eight more than it (the factors of the settings).
std::vector<int> badly_scored_individuals(const multipoint_fit& fit, const map_settings& settings);

// Length and largest gap of a map.
double map_length(const group_map& g);
double largest_gap(const group_map& g);
