// Writers of the map file, the group's marker file and the map report.
#include "map_output.h"

#include <cmath>
#include <cstdio>

#include "command_line.h"
#include "marker_order.h"
#include "marker_screening.h"
#include "plain_text.h"
#include "record_layout.h"

namespace {

// Appends text to whatever the record already holds in out->pending and then ends the record, so
// each call gives one line of output.
void line(out_file* out, const std::string& text) {
    out->pending += text;
    end_record(out);
}

std::string phase_text(const homologue_codes& c) {
    std::string s;
    // Each homologue code becomes one digit character, so codes {2,1,1,2} give "2112". A code
    // above 9 would not stay a single digit.
    for (int v : c) s += static_cast<char>('0' + v);
    return s;
}

// A phase margin for the report: "-" where the parent leaves nothing to choose.
std::string margin_text(double lod) {
    // Any non-finite margin (infinity or NaN) prints as a dash padded to the same six columns that
    // %6.1f gives.
    if (!std::isfinite(lod)) return "     -";
    char b[32];
    // Large margins are capped at 999.9 so the field keeps six columns: 1234.5 prints as " 999.9".
    std::snprintf(b, sizeof b, "%6.1f", std::min(lod, 999.9));
    return b;
}

}  // namespace

// Trailing blanks are trimmed before the cut. A 25-character name keeps its first 20 characters,
// and a shorter name is kept whole.
std::string map_name(const std::string& name) { return std::string(trim_trailing_blanks(name)).substr(0, 20); }

// The name in the map file's 20 columns, left-aligned (a layout's A20 would right-align it).
std::string map_field(const std::string& name) {
    std::string s = map_name(name);
    // Pads on the right with spaces to exactly 20 columns, so the name starts in column 1.
    s.resize(20, ' ');
    return s;
}

void write_map_file(out_file* out, const marker_scores& data, const group_map& g) {
    // The layout is parsed once, on the first call, and then reused. Each phase value fills one
    // column, so it must be a single digit.
    static const record_layout record = parse_layout("A20, 7X, F6.2, 2X, 4I1, 1X, 4I1");
    // The first record holds only the number of markers. One record per marker follows, in map
    // order.
    line(out, std::to_string(g.markers.size()));
    for (const mapped_marker& m : g.markers)
        write_record(out, record, {map_field(data.marker_name[m.file_number]), m.position, m.p1[0], m.p1[1], m.p1[2], m.p1[3],
                                   m.p2[0], m.p2[1], m.p2[2], m.p2[3]});
}

void write_group_markers(out_file* out, const marker_scores& data, const group_map& g) {
    // Scores sit in one flat array, one row of n per marker in file order. The row for file_number
    // 3 with n = 200 starts at index 600.
    const std::size_t n = static_cast<std::size_t>(data.individual_count);
    line(out, std::to_string(data.individual_count) + " " + std::to_string(g.markers.size()));
    for (const mapped_marker& m : g.markers) {
        std::string& p = out->pending;
        p += map_name(data.marker_name[m.file_number]);
        p += ' ';
        // The dosage is written as one character, so it must be a single digit, like the phase
        // codes.
        p += static_cast<char>('0' + data.p1_dosage[m.file_number]);
        p += ' ';
        p += static_cast<char>('0' + data.p2_dosage[m.file_number]);
        const int* s = &data.scores[static_cast<std::size_t>(m.file_number) * n];
        for (std::size_t i = 0; i < n; ++i) {
            p += ' ';
            p += std::to_string(s[i]);
        }
        // The whole row is built in pending before the record is ended, so the marker's name, both
        // dosages and every score share one line.
        end_record(out);
    }
}

void write_report_head(out_file* out, const std::string& marker_file, const std::string& grouping, int groups_mapped,
                       int individuals, bool double_reduction) {
    line(out, std::string("snp_map ") + suite_version() + ": phased linkage maps");
    line(out, "Marker file:  " + marker_file);
    line(out, "Grouping:     " + grouping);
    line(out, "Individuals:  " + std::to_string(individuals));
    line(out, "Groups:       " + std::to_string(groups_mapped));
    line(out, "");
    line(out, "Positions are Haldane cM from the multipoint model (EM on the adjacent recombination fractions");
    line(out, "with a scoring-error rate, and a chance that a parent's homologues change partners between two");
    if (double_reduction) {
        line(out, "markers, as in a quadrivalent, where a gamete may also carry two copies of one homologue: double");
        line(out, "reduction). Phase digits: 2 = the homologue carries the scored allele, 1 = it");
    } else {
        line(out, "markers, as in a quadrivalent). Phase digits: 2 = the homologue carries the scored allele, 1 = it");
    }
    line(out, "does not (P1 homologues 1-4, P2 homologues 5-8). LOD P1 / LOD P2: log10 likelihood of the");
    line(out, "marker's phase in that parent against the best other phase, all else fixed ('-': the parent");
    line(out, "does not segregate for it). Error %: the expected share of the marker's scores that the model");
    line(out, "takes as wrong, a measure of how well it fits its neighbours.");
}

void write_report_group(out_file* out, const marker_scores& data, const group_map& g, const std::string& map_file,
                        const std::vector<std::string>& individual_names) {
    // Formatted lines longer than this buffer are cut short by snprintf rather than overflowing
    // it.
    char b[256];
    line(out, "");
    line(out, "Linkage group " + std::to_string(g.group));
    std::snprintf(b, sizeof b, "  markers in the group %d, mapped %zu, left out %zu", g.member_count, g.markers.size(),
                  g.left_out.size());
    line(out, b);
    // An unmapped group reports only its counts and the reason, with no marker table.
    if (!g.mapped) {
        line(out, "  not mapped: too few markers left to order");
        return;
    }
    std::snprintf(b, sizeof b, "  length %.2f cM, largest gap %.2f cM, multipoint log10 likelihood %.2f", map_length(g),
                  largest_gap(g), g.printed.log10_likelihood);
    line(out, b);
    std::snprintf(b, sizeof b, "  scoring-error rate %.4f, %d EM steps; map file %s", g.printed.error_rate, g.printed.iterations,
                  map_file.c_str());
    line(out, b);
    // per parent along the whole map: the chance per interval times the intervals that hold markers
    // apart (none changes between markers at one place); and the length the map would have if every
    // pairing were held fixed along it
    double fixed_length = 0.0;
    // Adds up the Haldane cM of g.fit.r from index 1 on, skipping r[0]. The other figures on this
    // line come from g.printed.
    for (std::size_t k = 1; k < g.fit.r.size(); ++k) fixed_length += haldane_cm(g.fit.r[k]);
    std::snprintf(b, sizeof b,
                  "  changes of pairing %.5f per parent and interval, %.2f per parent along the map (length with the "
                  "pairing fixed: %.2f cM)",
                  g.printed.pairing_change, g.printed.pairing_change * static_cast<double>(changing_intervals(g.printed.r)),
                  fixed_length);
    line(out, b);
    if (g.printed.double_reduction) {
        std::snprintf(b, sizeof b,
                      "  double-reduced gametes %.2f%% along the map (at its first marker: paired gametes %.4f, double "
                      "reduced %.4f)",
                      100.0 * g.printed.reduced_share, g.printed.paired_start, g.printed.reduced_start);
        line(out, b);
    }
    if (!g.left_out_individuals.empty()) {
        // numbered as the individuals' columns of the marker file, 1 first
        std::string which;
        // Names are shown only when their count matches the individuals exactly. Otherwise
        // individuals are given by number alone.
        const bool named = static_cast<int>(individual_names.size()) == data.individual_count;
        for (int i : g.left_out_individuals) {
            // Indexes are zero-based, so 1 is added to match the marker file's column numbers.
            which += " " + std::to_string(i + 1);
            if (named) which += " (" + individual_names[static_cast<std::size_t>(i)] + ")";
        }
        line(out, "  individuals whose scores the map leaves out (wrong or recombined far more often than the family's):" + which);
    }
    line(out, "");
    line(out, "  Rank  Name                            cM    P1    P2    LOD P1  LOD P2  Error %  Note");
    int rank = 0;
    for (const mapped_marker& m : g.markers) {
        std::string note;
        // A same_as of 0 or more marks a marker whose scores match another's, and the note names
        // that marker.
        if (m.same_as >= 0) note = "same scores as " + std::string(trim_trailing_blanks(data.marker_name[m.same_as]));
        // Ranks count from 1 in map order. Names longer than 30 characters widen their row instead
        // of being cut.
        std::snprintf(b, sizeof b, "  %4d  %-30s %6.2f  %s  %s  %s  %s  %7.2f  %s", ++rank,
                      std::string(trim_trailing_blanks(data.marker_name[m.file_number])).c_str(), m.position, phase_text(m.p1).c_str(),
                      phase_text(m.p2).c_str(), margin_text(m.phase_lod[0]).c_str(), margin_text(m.phase_lod[1]).c_str(),
                      100.0 * m.error_rate, note.c_str());
        line(out, b);
    }
}

void write_report_left_out(out_file* out, const marker_scores& data, const std::vector<group_map>& groups) {
    char b[256];
    line(out, "");
    line(out, "Markers left out");
    line(out, "  Group  Name                            Reason");
    int count = 0;
    for (const group_map& g : groups)
        for (const left_out_marker& m : g.left_out) {
            // For identical markers, the name of the matching marker is added after the reason,
            // when one is recorded.
            std::string reason = status_reason(m.status);
            if (m.status == status_identical && m.same_as >= 0) reason += " " + std::string(trim_trailing_blanks(data.marker_name[m.same_as]));
            std::snprintf(b, sizeof b, "  %5d  %-30s  %s", g.group, std::string(trim_trailing_blanks(data.marker_name[m.file_number])).c_str(),
                          reason.c_str());
            line(out, b);
            ++count;
        }
    // The count runs over every group, so "none" appears only when no group left any marker out.
    if (count == 0) line(out, "  none");
}
