// The map a search works on: its markers in order, their phases in both parents and the fit, the
// model input built from them, and the small reckonings every move makes along a fitted map.
#pragma once
#include <cstddef>
#include <vector>

#include "group_markers.h"
#include "map_settings.h"
#include "marker_files.h"
#include "marker_phasing.h"
#include "multipoint_model.h"

struct working_map {
    const marker_scores* family = nullptr;    // the scores it reads: the family, or the family with
                                              // some individuals' scores taken as missing
    std::vector<int> order;                   // file numbers of its markers, in map order
    std::vector<homologue_codes> phase[2];    // phase[p][k]: parent p's codes of marker order[k]
    multipoint_fit fit;                       // fit.r[k]: between markers k-1 and k (r[0] = 0)
};

// The map's markers with their phases, as the multipoint model reads them (scores outside 0-4
// missing).
group_markers model_input(const working_map& map);

// The map's fit made again from its own values (fit_multipoint on its model input, with the
// same stops).
void refit(working_map& map, bool fixed_error = false, int max_steps = 200, double flat_gain = 0.0);

// A map of the same family that holds no marker yet.
working_map empty_like(const working_map& map);
// Puts marker k of `from` (its file number and phases) at the end of `to`.
void append_marker(working_map& to, const working_map& from, int k);

// The map's markers replaced by those of `laid` (order and phases), with their own error rates
// carried over (see carry_marker_rates) and the fractions seeded from `position` (cM, one per
// marker, increasing); the fit is left to the caller.
void lay_down(working_map& map, const working_map& laid, const std::vector<double>& position, const search_settings& s);

// Starting recombination fractions from positions along a map ([0] = 0), clamped to the seed range.
std::vector<double> start_fractions(const std::vector<double>& position, const search_settings& s);

// Haldane cM of every interval of the fit: cm[k] between markers k-1 and k (cm[0] = 0).
std::vector<double> interval_cm(const multipoint_fit& fit);

// The run of markers at one place that each map position is in (0, 1, ... along the map): a run
// ends at an interval of r >= crossovers / (4 N), N the family's individuals, one that holds that
// many crossovers expected in the family.
std::vector<int> runs_at_one_place(const working_map& map, double crossovers);

// The median of a list (the upper one of an even count; 0 when empty).
double median_of(std::vector<double> v);
// The median of the intervals cm[1..] (at least one).
double median_interval(const std::vector<double>& cm);
// The width above which an interval counts as wide: the floor, or that many medians of cm.
double wide_width(const std::vector<double>& cm, const search_settings::wide_interval& wide);

// The intervals k (first <= k < end) wider than `wide` cM, the widest first (ties in map order),
// at most `most` of them.
std::vector<int> widest_intervals(const std::vector<double>& cm, double wide, std::size_t most, int first, int end);

// The markers' own error rates of `fit` (whose markers were `before`, file numbers) for the
// markers `after`; a marker new to the map gets the markers' mean. A fit without rates keeps none.
void carry_marker_rates(multipoint_fit& fit, const std::vector<int>& before, const std::vector<int>& after);

// Positions of the markers `keep` (indices into the fitted map, increasing) along the fitted map.
std::vector<double> kept_positions(const multipoint_fit& fit, const std::vector<int>& keep);
