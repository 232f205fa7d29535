// Tab-separated tables and summary lines of the multiple-QTL models.
#include "genome_qtl_output.h"

#include <cmath>
#include <string_view>

#include "plain_text.h"
#include "tsv_table.h"

namespace {

// Decimal places of each kind of figure in the two tables; the summary lines pass their own counts
// to fixed_text.
constexpr int lod_decimals = 3;
constexpr int position_decimals = 1;
constexpr int support_decimals = 2;
constexpr int percent_decimals = 2;
constexpr int effect_decimals = 4;
constexpr int variance_decimals = 6;

// Appends the text to the pending record and ends it, so each call writes exactly one line; an
// empty text gives a blank line.
void line(out_file* out, std::string_view text) {
    out->pending += text;
    end_record(out);
}

// The last columns of a row of the search path: the model's size and figures.
void add_model_figures(tsv_row& row, int qtl_count, double lod, double penalised_lod, double variance_pct,
                       double residual_variance) {
    // These five columns follow the header's last five names in order, and both the step rows and
    // the "final" row of write_model_table fill them here, so the two kinds of row keep the same
    // layout.
    tsv_add(row, qtl_count);
    tsv_add(row, lod, lod_decimals);
    tsv_add(row, penalised_lod, lod_decimals);
    tsv_add(row, variance_pct, percent_decimals);
    tsv_add(row, residual_variance, variance_decimals);
}

// Any action that is neither add nor drop prints as "refine".
const char* action_name(search_action a) {
    return a == search_action::add ? "add" : a == search_action::drop ? "drop" : "refine";
}

// The position list is the grids of the groups one after another, 1 cM apart.
int group_of(const genome_run& run, int index, int& cm) {
    // Subtracts each group's grid length from the index until the index falls inside a grid, and
    // leaves the remainder in cm. For example, with grids of 101 and 81 positions, index 120 is
    // not below 101, so cm becomes 19 and k becomes 1; since 19 < 81, the result is group 1 at 19
    // cM. The lengths come from the first trait's scans, so run.traits must not be empty and every
    // trait uses those grids.
    int k = 0;
    cm = index;
    for (const group_scan& g : run.traits[0].scans) {
        const int size = static_cast<int>(g.profile.size());
        if (cm < size) return k;
        cm -= size;
        ++k;
    }
    return k;
}

// Text such as "NAME at 19 cM" for a position index, used in the summary line of each chosen QTL.
std::string where(const genome_run& run, int index) {
    int cm = 0;
    const int k = group_of(run, index, cm);
    return run.group_names[k] + " at " + std::to_string(cm) + " cM";
}

// The single-QTL peak a model is set beside: above the 95 % threshold, or without permutations
// above the penalty.
bool peak_called(const trait_result& t, const genome_peak& peak) {
    // A verdict from permutations decides on its own, and only "significant" counts as called.
    // When the verdict is none, the peak's LOD must be strictly above the penalty of the trait's
    // model.
    if (peak.above != qtl_verdict::none) return peak.above == qtl_verdict::significant;
    return peak.fit.lod > t.model.penalty;
}

// Joins with commas and puts " and " before the last value: {12, 40, 77} gives "12, 40 and 77 cM",
// and {12} gives "12 cM".
std::string cm_list(const std::vector<int>& cms) {
    std::string text;
    for (std::size_t k = 0; k < cms.size(); ++k)
        text += (k == 0 ? "" : k + 1 == cms.size() ? " and " : ", ") + std::to_string(cms[k]);
    return text + " cM";
}

}  // namespace

void write_qtl_table(out_file* out, const genome_run& run) {
    tsv_row row;
    for (const char* name : {"trait", "qtl", "group", "position_cM", "support_from_cM", "support_to_cM",
                             "lod_drop_one", "variance_pct"})
        tsv_add(row, name);
    // Two columns per homologue, the effect and then its standard error, for h = 1..8; each row
    // fills them from the effect and std_error arrays at index h - 1.
    for (int h = 1; h <= 8; ++h) {
        tsv_add(row, "effect_h" + std::to_string(h));
        tsv_add(row, "se_h" + std::to_string(h));
    }
    tsv_write(out, row);
    // Traits whose chosen model holds no QTL add no rows, so a trait may be absent from this
    // table.
    for (const trait_result& t : run.traits)
        for (std::size_t q = 0; q < t.model.qtl.size(); ++q) {
            const chosen_qtl& c = t.model.qtl[q];
            int cm = 0;
            const int k = group_of(run, c.index, cm);
            tsv_add(row, t.name);
            // QTL are numbered from 1 within each trait, in the order of the chosen model.
            tsv_add(row, static_cast<int>(q) + 1);
            tsv_add(row, run.group_names[k]);
            // The whole-cM offset from group_of, printed with one decimal.
            tsv_add(row, static_cast<double>(cm), position_decimals);
            // When no support interval was found, both bounds are written as NaN, so the row keeps
            // all its columns.
            tsv_add(row, c.support.found ? c.support.from : std::nan(""), support_decimals);
            tsv_add(row, c.support.found ? c.support.to : std::nan(""), support_decimals);
            tsv_add(row, c.lod_drop_one, lod_decimals);
            tsv_add(row, c.variance_pct, percent_decimals);
            for (int h = 0; h < 8; ++h) {
                tsv_add(row, c.effect[h], effect_decimals);
                tsv_add(row, c.std_error[h], effect_decimals);
            }
            tsv_write(out, row);
        }
}

void write_model_table(out_file* out, const genome_run& run) {
    tsv_row row;
    for (const char* name : {"trait", "step", "action", "group", "position_cM", "qtl_count", "model_lod",
                             "penalised_lod", "variance_pct", "residual_variance"})
        tsv_add(row, name);
    tsv_write(out, row);
    // Every trait gets its "final" row, even one that was never searched and has no steps.
    for (const trait_result& t : run.traits) {
        const qtl_search_result& m = t.model;
        for (std::size_t s = 0; s < m.steps.size(); ++s) {
            const search_step& step = m.steps[s];
            int cm = 0;
            // step.moved is the position that this step added, dropped or moved, so group and
            // position describe that one QTL rather than the whole model.
            const int k = group_of(run, step.moved, cm);
            tsv_add(row, t.name);
            tsv_add(row, static_cast<int>(s) + 1);
            tsv_add(row, action_name(step.action));
            tsv_add(row, run.group_names[k]);
            tsv_add(row, static_cast<double>(cm), position_decimals);
            // The count is the model's size after the step, so a drop step shows one QTL fewer
            // than the row before it.
            add_model_figures(row, static_cast<int>(step.model.size()), step.lod, step.penalised_lod, step.variance_pct,
                              step.residual_variance);
            tsv_write(out, row);
        }
        tsv_add(row, t.name);
        // chosen_step numbers the rows above from 1, and 0 stands for the empty model, which has
        // no row of its own.
        tsv_add(row, m.chosen_step);
        tsv_add(row, "final");
        tsv_add(row, "NA");
        tsv_add(row, "NA");
        add_model_figures(row, static_cast<int>(m.qtl.size()), m.lod, m.penalised_lod, m.variance_pct,
                          m.residual_variance);
        tsv_write(out, row);
    }
}

void write_model_summary(out_file* out, const genome_run& run) {
    const qtl_search_settings& s = run.settings;
    line(out, "");
    // Without a given penalty, the method line names the threshold in place of s.penalty; each
    // trait line below prints the penalty its own model used.
    const std::string penalty =
        run.penalty_given ? fixed_text(s.penalty, 2) : std::string("the trait's 95% threshold");
    line(out, "Multiple-QTL models: QTL added one at a time while the best addition raises the LOD by more "
              "than the penalty (" + penalty + "), up to " + std::to_string(s.max_qtl) +
                  ", each addition followed by moving every QTL to its best position; then QTL dropped one at "
                  "a time down to none. The model kept has the highest LOD less the penalty per QTL; QTL of "
                  "one group are at least " + fixed_text(s.window, 1) + " cM apart");
    for (const trait_result& t : run.traits) {
        const qtl_search_result& m = t.model;
        line(out, "");
        // A trait that was not searched gets only "no model", followed by its note in parentheses
        // when it has one.
        if (!m.searched) {
            line(out, "Trait " + t.name + ": no model" + (t.note.empty() ? std::string() : " (" + t.note + ")"));
            continue;
        }
        const std::size_t count = m.qtl.size();
        // For example, "Trait X: 2 QTL, LOD 12.34, 25.00% of the variance jointly (penalty 3.50
        // per QTL)"; a model with no QTL prints "no QTL" and only the penalty.
        line(out, "Trait " + t.name + ": " + (count == 0 ? std::string("no QTL") : std::to_string(count) + " QTL") +
                      (count == 0 ? "" : ", LOD " + fixed_text(m.lod, 2) + ", " + fixed_text(m.variance_pct, 2) +
                                             "% of the variance jointly") +
                      " (penalty " + fixed_text(m.penalty, 2) + " per QTL)");
        for (const chosen_qtl& c : m.qtl)
            line(out, "    " + where(run, c.index) + ": LOD drop-one " + fixed_text(c.lod_drop_one, 2) +
                          ", support interval " + fixed_text(c.support.from, 2, "NA") + "-" +
                          fixed_text(c.support.to, 2, "NA") + " cM, " + fixed_text(c.variance_pct, 2) +
                          "% of the variance");

        // Beside the single-QTL peaks, group by group.
        std::vector<std::string> notes;
        // For each single-QTL peak, this collects the cM of the model's QTL on the peak's group. A
        // called peak with no QTL there is reported as not kept, and one with two or more as
        // split. A called peak with one QTL gets a note only when that QTL is elsewhere, while an
        // uncalled peak gets a note when the model still puts QTL on its group. QTL on a group
        // with no entry in t.peaks are never mentioned.
        for (const genome_peak& peak : t.peaks) {   // strongest first
            std::vector<int> cms;
            for (const chosen_qtl& c : m.qtl) {
                int cm = 0;
                if (group_of(run, c.index, cm) == peak.group) cms.push_back(cm);
            }
            const std::string group = run.group_names[peak.group];
            const std::string peak_words = "the single-QTL peak at " + std::to_string(peak.position) + " cM (LOD " +
                                           fixed_text(peak.fit.lod, 2) + ")";
            const bool called = peak_called(t, peak);
            if (called && cms.empty()) {
                notes.push_back(group + ": " + peak_words + " is not kept in the joint model");
            } else if (called && cms.size() >= 2) {
                notes.push_back(group + ": " + peak_words + " is split into " + std::to_string(cms.size()) +
                                " QTL at " + cm_list(cms));
            } else if (called) {
                // The lone QTL counts as the peak when it is nearer than the window or lies inside
                // the peak's support interval. For example, with a window of 10 and a peak at 50,
                // a QTL at 58 matches; a QTL at 65 with support 40-62 does not, so it is noted.
                const bool same = std::abs(cms[0] - peak.position) < s.window ||
                                  (peak.support.found && peak.support.from <= cms[0] && cms[0] <= peak.support.to);
                if (!same)
                    notes.push_back(group + ": a QTL at " + cm_list(cms) + " found only in the joint model; " +
                                    peak_words + " is not kept");
            } else if (!cms.empty()) {
                notes.push_back(group + ": " + (cms.size() == 1 ? "a QTL" : std::to_string(cms.size()) + " QTL") +
                                " at " + cm_list(cms) + " found only in the joint model (" + peak_words +
                                (run.permutations > 0 ? " is under the 95% threshold)" : " is under the penalty)"));
            }
        }
        // When no group produced a note, a single line says the model agrees with the peaks.
        if (notes.empty()) {
            line(out, "  The same QTL as the single-QTL peaks");
        } else {
            line(out, "  Beside the single-QTL peaks:");
            for (const std::string& note : notes) line(out, "    " + note);
        }
    }
}
