// The fit of marker pairs with the pair model, without any writing: the observed classes of a
// pair, the EM of each configuration that can give them, the scores, the ranking and the phase
// choice. Pairs of one first marker are fitted in blocks whose EMs run together.
#pragma once
#include <cstdint>
#include <vector>
#include "kept_markers.h"
#include "pair_configurations.h"
#include "phase_choice.h"
#include "recombination_em.h"

// Pairs whose EMs run together.
inline constexpr int block_pairs = 32;

// Observed classes of one pair.
struct observed_table {
    int count[25] = {};            // individuals per dosage pair (x, y) at 5x + y
    int n = 0;                     // individuals scored at both markers
    std::uint32_t mask = 0;        // bit 5x + y set when count > 0
};

// The fit of one pair (i, j).
struct pair_fit {
    int j = 0;
    observed_table observed;
    const configuration_set* set = nullptr;
    int compatible = 0;                           // compatible configurations, numbered 1..compatible
    int config[max_pair_configurations] = {};     // their indexes in set
    int job[max_pair_configurations] = {};        // the EM job fitting each (identical data share one)
    recombination_fit fit[max_pair_configurations];
    int order[max_pair_configurations] = {};      // the compatible ones in decreasing l1
    phase_choice choice;                          // positions in order; chosen < 0 when none
};

// Working storage of one thread, reused from pair to pair.
struct pair_fit_scratch {
    std::vector<std::uint8_t> row_cells;   // 6 x the cells of marker i
    std::vector<pair_fit> pairs;           // the block's pairs, j - j_first
    std::vector<em_job> jobs;
    std::vector<em_block> blocks;
};

// Counts of the dosage pairs of markers i and j (0-based kept numbers) over the
// individuals scored at both.
observed_table tabulate_pair(const kept_markers& markers, int i, int j);

// counts[c]: the observed count of class c of cfg (cfg.classes.count entries). Returns the
// number of individuals in the classes cfg can give.
int configuration_counts(const pair_configuration& cfg, const observed_table& t, int* counts);

// Queues the EM of cfg on the observed classes of `mask` (bits 5x + y, classes cfg gives,
// taken in that order) with n individuals in all. Returns the job's index in jobs.
int queue_em_job(const pair_configuration& cfg, const observed_table& t, std::uint32_t mask, int n,
                 std::vector<em_job>& jobs, std::vector<em_block>& blocks);

// The fit of cfg from its finished EM job: mle, steps and scores (chi with with_chi) on counts
// (configuration_counts) of n individuals.
recombination_fit finished_fit(const em_job& job, const pair_configuration& cfg, int n, const int* counts,
                               bool with_chi);

// Prepares the fits of pairs whose first marker is i.
void start_first_marker(const kept_markers& markers, int i, pair_fit_scratch& scratch);

// Fits the pairs (i, j) for j in [j_first, j_end) into scratch.pairs[j - j_first], their EMs
// run together; start_first_marker(i) must have come first. with_chi: the chi-square of every
// fit too.
void fit_pair_block(const kept_markers& markers, const configuration_catalogue& catalogue, int i, int j_first,
                    int j_end, bool with_chi, pair_fit_scratch& scratch);
