// The moves of the local search: each changes a working map (order, phases, fit) where the
// multipoint likelihood prefers it, with the numbers it works by in search_settings.
#pragma once
#include <vector>

#include "map_settings.h"
#include "pair_table.h"
#include "working_map.h"

// Multipoint margins of every marker's phase in parent p (lod[k], log10; infinite where there is
// nothing to choose); a marker whose best other phase is better by more than `switch_above`
// takes it. `model` is the map's model input (model_input(map), built once for both parents).
// Returns the number of markers switched.
int check_phases(working_map& map, const group_markers& model, int p, double switch_above, std::vector<double>& lod);
// The margins of both parents' phases, none switched.
void phase_margins(working_map& map, std::vector<double>* lod);

// Neighbours exchange places where the model prefers it (never two overlapping exchanges at
// once), phases change where another is clearly better; the map is fitted again after each round.
void polish(working_map& map, const search_settings& s);

// Every renumbering of both parents' homologues from each of the widest intervals on; the clear
// gains kept together when the fitted map agrees, else the best alone; again until none pays.
void renumber_tails(working_map& map, const search_settings& s);
// One round at the intervals `cuts` alone: the best renumbering from each made whatever it
// gains, the map not fitted again.
void renumber_tails_at(working_map& map, const std::vector<int>& cuts, const search_settings& s);

// Takes the markers marked in `out` (per map position) out of the map and puts each back into
// the slot of the map without them where the multipoint likelihood is highest, when that beats
// its own slot by more than how.min_gain; markers going into one slot keep their old order.
// Returns the number of markers moved (or given another phase).
int reinsert_markers(working_map& map, const std::vector<char>& out, const reinsertion& how, const search_settings& s);

// Markers far from both neighbours (a run of markers at one place counting as one) taken out
// together, the map fitted without them, and each put back where it fits best; with
// only_if_better, kept only when the fitted map is more likely.
void replace_far_markers(working_map& map, const search_settings& s, bool only_if_better = false);
// Markers on either side of the widest intervals offered every slot in every phase; kept when
// the fitted map agrees.
void replace_loose_markers(working_map& map, const search_settings& s);
// Every marker in turn, in spaced batches, put back where it fits best by a clear margin.
void reinsert_every_marker(working_map& map, const search_settings& s);

// Each end of the map reversed where it lies at the widest intervals, the joint renumbered; the
// best kept when the fitted likelihood prefers it.
void unfold_ends(working_map& map, const search_settings& s);

// Stretches between the widest intervals, up to a share of the map, tried in every slot of the
// rest as they are and reversed; the best gain kept, again until none pays.
void move_blocks(working_map& map, const search_settings& s);

// The markers `weak` (file numbers) placed, each in every phase its parental dosages allow, in
// the slot where it fits best, when that is at least min_lod (log10) more likely than no linkage.
// Returns the markers placed.
std::vector<int> place_weak_markers(working_map& map, const std::vector<int>& weak, double min_lod, const search_settings& s);

// Markers that no linkage ties to the bulk of the map (map positions, increasing): every piece
// but the largest between unbridged intervals, then a few markers at either end of what is left
// cut off by a loose interval.
std::vector<int> loose_ends(const working_map& map, const search_settings& s);

// How much less likely (log10) a pair of recombination fraction r0 and LOD `lod` is at the fraction
// r than at r0, read as lod / g(r0) fully informative meioses (0 when r <= r0).
double pair_likelihood_drop(double r0, double lod, double r);
// Markers at either end of a map fitted as `fit` (map positions, increasing), beyond a wide
// interval, that the fit puts much farther from the markers they are best linked to than their
// pairs allow. table_index[k]: the pair-table number of the map's marker k.
std::vector<int> weakly_attached_ends(const multipoint_fit& fit, const pair_table& table, const std::vector<int>& table_index,
                                      const search_settings::weak_end_settings& how);
