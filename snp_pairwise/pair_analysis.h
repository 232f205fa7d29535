// Linkage analysis of marker pairs: the pair fit of the shared pair model, then the pair's
// records and its result.
#pragma once
#include <cstdint>
#include <vector>
#include "kept_markers.h"
#include "pair_configurations.h"
#include "pair_fit.h"
#include "text_files.h"

// What the pair summary file needs of one pair (i, j).
struct pair_result {
    double best_r = 0.0;       // recombination fraction of the chosen configuration
    double best_lod = 0.0;     // its LOD
    double lod_margin = 0.0;   // best_lod minus the runner-up's LOD, 0 without runner-up
    double second_r = 0.0;     // the runner-up's recombination fraction, 0.9 (single precision) without
    // codes 1/2 of p1_phase_i[4], p2_phase_i[4], p1_phase_j[4], p2_phase_j[4]
    std::uint8_t phase[16] = {};
    std::uint8_t analysed = 0;   // 1 when a phase was chosen
};

// The runner-up's r when there is none: 0.9 in single precision.
inline constexpr double no_second_r = static_cast<double>(0.9f);

// Shared, read-only during the pair loop.
struct pair_context {
    const kept_markers* markers = nullptr;
    const configuration_catalogue* catalogue = nullptr;
    bool full_output = false;
};

// The files one thread writes: its pair report and (with full output) its full report.
struct thread_files {
    out_file* report = nullptr;
    out_file* full = nullptr;
};

// Analyses the pairs (i, j), j = i+1 .. count-1 (0-based kept numbers): writes each pair's
// records to files in order of j and its result to results[j - i - 1].
void analyse_pairs_of_marker(const pair_context& context, int i, const thread_files& files, pair_result* results,
                             pair_fit_scratch& scratch);

// One pair (i < j).
pair_result analyse_marker_pair(const pair_context& context, int i, int j, const thread_files& files);
