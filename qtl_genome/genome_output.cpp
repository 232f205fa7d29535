// Tab-separated tables and the readable summary of a genome-wide run.
#include "genome_output.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "plain_text.h"
#include "tsv_table.h"

namespace {

// LOD values, like the profiles of interval mapping, and the other columns at fixed decimals.
constexpr int lod_decimals = 2;
constexpr int position_decimals = 1;
constexpr int percent_decimals = 2;
constexpr int support_decimals = 2;   // interpolated ends, not grid positions

// Appends the text to the file's pending buffer and closes it as one record with end_record, so
// each call gives one line of the summary; an empty text gives a blank line.
void line(out_file* out, std::string_view text) {
    out->pending += text;
    end_record(out);
}

// Renders the interval as "from-to cM" with both ends at two decimals, passing NA to fixed_text as
// the text for an end without a value.
std::string interval_text(const support_interval& s) {
    return fixed_text(s.from, support_decimals, "NA") + "-" + fixed_text(s.to, support_decimals, "NA") + " cM";
}

// The peak position is an integer cM written with std::to_string, so it has no decimals here,
// unlike the one-decimal position column of the tables; for example, "G at 12 cM: LOD 4.57, ...".
std::string peak_text(const genome_run& run, const genome_peak& peak) {
    return run.group_names[peak.group] + " at " + std::to_string(peak.position) + " cM: LOD " +
           fixed_text(peak.fit.lod, lod_decimals, "NA") + ", support interval " + interval_text(peak.support) + ", " +
           fixed_text(peak.fit.percent_variance, percent_decimals, "NA") + "% of the variance";
}

// The effects of the additive model at the peak, homologues 1 and 5 being the references.
std::string effects_text(const regression_fit& fit) {
    // The seven names label fit.coefficient[0..6]: the constant, then the six homologue columns of
    // the single QTL. The loop reads seven coefficients and standard errors, so the fit must carry
    // at least seven.
    static const char* const names[7] = {"constant", "M2", "M3", "M4", "M6", "M7", "M8"};
    std::string text = "effects (standard error):";
    for (int k = 0; k < 7; ++k)
        text += std::string(k ? ", " : " ") + names[k] + " " + fixed_text(fit.coefficient[k], 4, "NA") + " (" +
                fixed_text(fit.std_error[k], 4, "NA") + ")";
    return text;
}

}  // namespace

void write_scan_table(out_file* out, const genome_run& run) {
    tsv_row row;
    tsv_add(row, "group");
    tsv_add(row, "position_cM");
    for (const trait_result& t : run.traits) tsv_add(row, t.name);
    tsv_write(out, row);
    // Each group's row count is taken from the first trait's profile, so every trait must have the
    // same number of positions per group; with no traits only the header is written.
    for (std::size_t k = 0; k < run.group_names.size(); ++k) {
        const int positions = run.traits.empty() ? 0 : static_cast<int>(run.traits[0].scans[k].profile.size());
        for (int p = 0; p < positions; ++p) {
            tsv_add(row, run.group_names[k]);
            // The grid index p is written as the position in cM, since the grid has one position
            // per cM.
            tsv_add(row, static_cast<double>(p), position_decimals);
            for (const trait_result& t : run.traits) tsv_add(row, t.scans[k].profile[p], lod_decimals);
            tsv_write(out, row);
        }
    }
}

void write_threshold_table(out_file* out, const genome_run& run) {
    tsv_row row;
    for (const char* name : {"trait", "permutations", "seed", "lod_90", "lod_95", "lod_99"}) tsv_add(row, name);
    tsv_write(out, row);
    for (const trait_result& t : run.traits) {
        tsv_add(row, t.name);
        tsv_add(row, run.permutations);
        tsv_add(row, run.seed);
        // The three thresholds follow the header's order: 90 %, 95 % and 99 %.
        for (double threshold : t.threshold) tsv_add(row, threshold, lod_decimals);
        tsv_write(out, row);
    }
}

void write_peak_table(out_file* out, const genome_run& run) {
    tsv_row row;
    for (const char* name : {"trait", "group", "position_cM", "lod", "support_from_cM", "support_to_cM",
                             "variance_pct", "above_95"})
        tsv_add(row, name);
    tsv_write(out, row);
    for (const trait_result& t : run.traits)
        for (const genome_peak& peak : t.peaks) {
            tsv_add(row, t.name);
            tsv_add(row, run.group_names[peak.group]);
            tsv_add(row, static_cast<double>(peak.position), position_decimals);
            tsv_add(row, peak.fit.lod, lod_decimals);
            tsv_add(row, peak.support.from, support_decimals);
            tsv_add(row, peak.support.to, support_decimals);
            tsv_add(row, peak.fit.percent_variance, percent_decimals);
            // NA when no verdict was made, yes for a significant peak, no for any other verdict.
            tsv_add(row, peak.above == qtl_verdict::none ? "NA" : peak.above == qtl_verdict::significant ? "yes" : "no");
            tsv_write(out, row);
        }
}

void write_summary(out_file* out, const genome_run& run) {
    std::string groups;
    for (std::size_t k = 0; k < run.group_names.size(); ++k) {
        // The group's grid runs from 0 to the last index of its profile, so a profile of 101
        // values gives "0-100 cM"; with no traits, last is 0.
        const int last = run.traits.empty() ? 0 : static_cast<int>(run.traits[0].scans[k].profile.size()) - 1;
        groups += std::string(k ? ", " : "") + run.group_names[k] + " 0-" + std::to_string(last) + " cM";
    }
    const std::size_t count = run.group_names.size();
    line(out, "Genome-wide QTL scan of " + std::to_string(run.individual_count) + " individuals on " +
                  std::to_string(count) + (count == 1 ? " linkage group (" : " linkage groups (") + groups + ")");
    for (const trait_result& t : run.traits) {
        line(out, "");
        line(out, "Trait " + t.name);
        if (run.permutations > 0)
            line(out, "  Genome-wide LOD thresholds from " + std::to_string(run.permutations) +
                          " permutations (seed " + std::to_string(run.seed) + "): 90% " +
                          fixed_text(t.threshold[0], lod_decimals, "NA") + ", 95% " + fixed_text(t.threshold[1], lod_decimals, "NA") +
                          ", 99% " + fixed_text(t.threshold[2], lod_decimals, "NA"));
        else
            line(out, "  No permutations, so no genome-wide threshold");
        // A trait with a note shows no evidence, so after its threshold line only the note is
        // written and no peaks are listed.
        if (!t.note.empty()) {
            line(out, "  Note: " + t.note);
            continue;
        }
        int above = 0;
        // Adding the comparison counts each significant peak as 1.
        for (const genome_peak& peak : t.peaks) above += peak.above == qtl_verdict::significant;
        if (above > 0) {
            line(out, "  QTL above the 95% threshold: " + std::to_string(above));
            for (const genome_peak& peak : t.peaks) {
                if (peak.above != qtl_verdict::significant) continue;
                line(out, "    " + peak_text(run, peak));
                line(out, "      " + effects_text(peak.fit));
            }
        } else if (!t.peaks.empty()) {
            // Peaks are sorted strongest first, so peaks[0] has the highest LOD; the "No QTL
            // above" wording is used only when permutations gave a threshold to compare against.
            line(out, std::string(run.permutations > 0 ? "  No QTL above the 95% threshold; " : "  ") +
                          "the strongest peak: " + peak_text(run, t.peaks[0]));
        }
    }
}
