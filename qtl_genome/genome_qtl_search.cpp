// Forward selection, refinement and backward elimination of a trait's QTL, the choice of model
// by penalised LOD, and the figures of each chosen QTL.
#include "genome_qtl_search.h"

#include <algorithm>
#include <cmath>

#include "genome_conditional_scan.h"
#include "weighted_regression.h"

namespace {

// A QTL moves in refinement only when it lowers the residual sum of squares by more than this
// share, so that rounding never moves it back and forth.
constexpr double move_tolerance = 1e-10;
// Passes of refinement at most (each pass that moves a QTL raises the LOD, so it ends anyway).
constexpr int refine_passes = 100;

struct search_state {
    const qtl_design& design;
    const genome_positions& positions;
    const qtl_search_settings& settings;
    lsq_engine engine;
    conditional_scan_workspace scan;
    std::vector<double> rss;
    std::vector<char> allowed;
};

// The candidates first .. last - 1 that keep the window from every QTL held on their group.
void window_flags(search_state& s, const std::vector<int>& held, int first, int last) {
    s.allowed.assign(last - first, 1);
    for (int index = first; index < last; ++index)
        for (int q : held)
            if (s.positions.group_of[q] == s.positions.group_of[index] &&
                std::abs(s.positions.cm_of[q] - s.positions.cm_of[index]) < s.settings.window)
                s.allowed[index - first] = 0;
}

// The candidate of first .. last - 1 whose addition to held leaves the least residual sum of
// squares (the first of equal ones), or -1 when none may be added; s.rss holds the scan.
int best_candidate(search_state& s, const std::vector<int>& held, int first, int last) {
    window_flags(s, held, first, last);
    s.rss.assign(last - first, 0.0);
    conditional_scan(s.design, held, first, last, s.allowed.data(), s.scan, s.rss.data());
    int best = -1;
    for (int index = first; index < last; ++index) {
        const double r = s.rss[index - first];
        if (!std::isfinite(r)) continue;
        if (best < 0 || r < s.rss[best - first]) best = index;
    }
    return best;
}

search_step make_step(search_state& s, search_action action, int moved, const std::vector<int>& model) {
    const qtl_model_fit f = fit_qtl_model(s.design, model, s.engine);
    search_step step;
    step.action = action;
    step.moved = moved;
    step.model = model;
    step.lod = f.lod;
    step.penalised_lod = f.lod - s.settings.penalty * static_cast<double>(model.size());
    step.variance_pct = f.variance_pct;
    step.residual_variance = f.residual_variance;
    return step;
}

// Moves each QTL along its group to its best position with the others held, until none moves.
void refine(search_state& s, std::vector<int>& model, std::vector<search_step>& steps) {
    for (int pass = 0; pass < refine_passes; ++pass) {
        bool moved = false;
        for (std::size_t q = 0; q < model.size(); ++q) {
            std::vector<int> held = model;
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(q));
            const int group = s.positions.group_of[model[q]];
            const int first = s.positions.group_first[group], last = s.positions.group_first[group + 1];
            const int best = best_candidate(s, held, first, last);
            if (best < 0 || best == model[q]) continue;
            const double now = s.rss[model[q] - first];
            if (!(s.rss[best - first] < now - move_tolerance * now)) continue;
            model[q] = best;
            steps.push_back(make_step(s, search_action::refine, best, model));
            moved = true;
        }
        if (!moved) return;
    }
}

// The drop-one figures, profile with the others held, support interval and effects of QTL q.
chosen_qtl describe_qtl(search_state& s, const std::vector<int>& model, std::size_t q, const qtl_model_fit& full) {
    chosen_qtl c;
    c.index = model[q];
    std::vector<int> others = model;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(q));
    const qtl_model_fit without = fit_qtl_model(s.design, others, s.engine);
    c.lod_drop_one = full.lod - without.lod;
    c.variance_pct = full.rss0 > 0.0 ? 100.0 * (without.rss - full.rss) / full.rss0 : 0.0;

    const int group = s.positions.group_of[c.index];
    const int first = s.positions.group_first[group], last = s.positions.group_first[group + 1];
    window_flags(s, others, first, last);
    s.rss.assign(last - first, 0.0);
    conditional_scan(s.design, others, first, last, s.allowed.data(), s.scan, s.rss.data());
    std::vector<double> cm(last - first), lod(last - first);
    for (int index = first; index < last; ++index) {
        cm[index - first] = s.positions.cm_of[index];
        const double r = s.rss[index - first];
        lod[index - first] = std::isfinite(r) ? model_lod(s.design.individual_count, full.rss0, r) : std::nan("");
    }
    c.support = lod_support_interval(cm, lod, support_lod_drop);

    for (double& e : c.std_error) e = std::nan("");
    for (int j = 0; j < qtl_columns; ++j) {
        const int column = 1 + static_cast<int>(q) * qtl_columns + j;
        c.effect[model_homologue[j]] = full.aliased[column] ? std::nan("") : full.coefficient[column];
        c.std_error[model_homologue[j]] = full.std_error[column];
    }
    return c;
}

}  // namespace

qtl_search_result search_qtl_model(const qtl_design& design, const genome_positions& positions,
                                   const qtl_search_settings& settings) {
    qtl_search_result result;
    result.penalty = settings.penalty;
    search_state s{design, positions, settings, {}, {}, {}, {}};
    const int n = design.individual_count;

    // The empty model: a trait with too few values or without variation is not searched.
    const qtl_model_fit empty = fit_qtl_model(design, {}, s.engine);
    double sum_of_squares = 0.0;
    for (double y : design.y) sum_of_squares += y * y;
    result.residual_variance = empty.residual_variance;
    if (n < 8 || !has_variation(empty.rss0, sum_of_squares)) return result;
    result.searched = true;

    // Forward, refining after each addition, while the best addition raises the LOD by more than
    // the penalty (it raises the penalised LOD). Going on regardless would fill the model with
    // chance QTL: each brings six effects, and as the residual degrees of freedom shrink the LOD
    // a chance QTL adds grows beyond the single-QTL threshold (on 156 individuals, about 7 at the
    // tenth QTL against a threshold of 5.6), so the penalised LOD of large models climbs again.
    // A model also keeps at least two residual degrees of freedom.
    std::vector<int> model;
    double lod = 0.0;
    while (static_cast<int>(model.size()) < settings.max_qtl &&
           n >= 1 + qtl_columns * (static_cast<int>(model.size()) + 1) + 2) {
        const int best = best_candidate(s, model, 0, positions.count());
        if (best < 0) break;
        std::vector<int> larger = model;
        larger.push_back(best);
        const search_step step = make_step(s, search_action::add, best, larger);
        if (!(step.lod - lod > settings.penalty)) break;
        model = larger;
        result.steps.push_back(step);
        refine(s, model, result.steps);
        lod = result.steps.back().lod;
    }
    // Backward: drop the QTL whose loss lowers the LOD least, down to none.
    while (!model.empty()) {
        std::size_t drop = 0;
        double best_lod = -HUGE_VAL;
        for (std::size_t q = 0; q < model.size(); ++q) {
            std::vector<int> others = model;
            others.erase(others.begin() + static_cast<std::ptrdiff_t>(q));
            const double lod = fit_qtl_model(design, others, s.engine).lod;
            if (lod > best_lod) {
                best_lod = lod;
                drop = q;
            }
        }
        const int dropped = model[drop];
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(drop));
        result.steps.push_back(make_step(s, search_action::drop, dropped, model));
    }

    // The highest penalised LOD over every model visited, the empty one (step 0, 0) included;
    // the first of equal ones.
    double best = 0.0;
    for (std::size_t k = 0; k < result.steps.size(); ++k)
        if (result.steps[k].penalised_lod > best) {
            best = result.steps[k].penalised_lod;
            result.chosen_step = static_cast<int>(k) + 1;
        }
    std::vector<int> chosen = result.chosen_step ? result.steps[result.chosen_step - 1].model : std::vector<int>{};
    std::sort(chosen.begin(), chosen.end());
    const qtl_model_fit full = fit_qtl_model(design, chosen, s.engine);
    result.lod = full.lod;
    result.penalised_lod = full.lod - settings.penalty * static_cast<double>(chosen.size());
    result.variance_pct = full.variance_pct;
    result.residual_variance = full.residual_variance;
    for (std::size_t q = 0; q < chosen.size(); ++q) result.qtl.push_back(describe_qtl(s, chosen, q, full));
    return result;
}
