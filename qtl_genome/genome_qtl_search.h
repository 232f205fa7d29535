// The search for a trait's multiple-QTL model over the genome: forward selection with the QTL
// refined after each addition, backward elimination, and the model of highest penalised LOD
// among all those visited; then each chosen QTL's drop-one figures, support interval and effects.
#pragma once
#include <vector>

#include "genome_qtl_model.h"
#include "support_interval.h"

struct qtl_search_settings {
    int max_qtl = 10;
    double penalty = 0.0;   // LOD units per QTL
    double window = 10.0;   // cM: the least distance between two QTL of one group
};

enum class search_action { add, drop, refine };

// One model of the search path: the action that made it and the model after it.
struct search_step {
    search_action action = search_action::add;
    int moved = 0;                  // position index of the QTL added, dropped or moved
    std::vector<int> model;         // position indices of its QTL
    double lod = 0.0, penalised_lod = 0.0, variance_pct = 0.0, residual_variance = 0.0;
};

// A QTL of the chosen model.
struct chosen_qtl {
    int index = 0;                  // position index
    support_interval support;       // of its profile with the other QTL held
    double lod_drop_one = 0.0;      // LOD of the model against the model without it
    double variance_pct = 0.0;      // 100 (rss without it - rss) / rss0
    // homologues 1-8; homologues 1 and 5 (the references) have effect 0 and no standard error;
    // an effect aliased on the other columns and every standard error that cannot be had are not
    // a number.
    double effect[8] = {}, std_error[8] = {};
};

struct qtl_search_result {
    bool searched = false;          // false: too few values or no variation, no model
    std::vector<search_step> steps; // steps[s - 1] is step s; step 0 is the empty model
    int chosen_step = 0;
    double penalty = 0.0;
    // The chosen model's figures and QTL, in group then position order.
    double lod = 0.0, penalised_lod = 0.0, variance_pct = 0.0, residual_variance = 0.0;
    std::vector<chosen_qtl> qtl;
};

// positions: the genome's grid; the result does not depend on the number of threads (the search
// of one trait runs on one).
qtl_search_result search_qtl_model(const qtl_design& design, const genome_positions& positions,
                                   const qtl_search_settings& settings);
