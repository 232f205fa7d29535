// The report page: one HTML file with its style inside, a section per step of the pipeline with
// the step's key numbers, and the figures from figures/ beside it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "phase_codes.h"
#include "plain_text.h"
#include "qtl_significance.h"
#include "report_contents.h"
#include "stop.h"
#include "svg_writer.h"

namespace {

// Escapes text for the page with the same escaping the SVG figures use. Every file name, caption,
// trait, title and note read from the folder goes through it before it is appended.
std::string html(std::string_view text) { return svg_escape(text); }
// A number the page cannot give (no finite value) shows as a dash.
constexpr const char* no_number = "&ndash;";

// The whole style sheet is written into the page's head, so the HTML file needs nothing besides
// the figures it links. The print rules hide the navigation, drop the page width limit and keep
// figures and tables from splitting across pages.
const char* style = R"(
body { font-family: system-ui, "Segoe UI", Arial, "Liberation Sans", sans-serif; color: #1a1a1a; background: #fff;
       max-width: 68rem; margin: 0 auto; padding: 1.5rem 1.25rem 3rem; line-height: 1.45; }
h1 { font-size: 1.6rem; margin-bottom: 0.2rem; }
h2 { font-size: 1.25rem; margin-top: 2.2rem; border-bottom: 1px solid #bbb; padding-bottom: 0.2rem; }
p.folder { color: #555; margin-top: 0; }
nav ol { padding-left: 1.4rem; }
table { border-collapse: collapse; margin: 0.8rem 0; font-size: 0.92rem; }
th, td { border-bottom: 1px solid #ddd; padding: 0.3rem 0.7rem; text-align: left; vertical-align: top; }
th { background: #f2f2f2; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
figure { margin: 1.2rem 0; }
figure img { max-width: 100%; height: auto; border: 1px solid #e3e3e3; }
figcaption { font-size: 0.9rem; color: #333; max-width: 46rem; }
p.empty { color: #666; font-style: italic; }
p.note { color: #444; font-size: 0.88rem; margin-top: -0.4rem; }
h3 { font-size: 1.05rem; margin-top: 1.6rem; }
details { margin: 0.4rem 0; }
details > summary { cursor: pointer; color: #0a4d7a; }
.yes { color: #006644; font-weight: bold; }
ul.notes li { margin-bottom: 0.2rem; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  nav { display: none; }
  h2 { break-after: avoid; }
  figure, table { break-inside: avoid; }
  figure img { border: none; width: auto !important; max-width: 100%; }
}
)";

// The img path is relative, so the page must sit beside the figures/ folder. The caption serves as
// both alt text and visible caption. The width is scaled and truncated by the int cast: a figure
// width of 500 gives 800 px, and 333 gives 532 px.
std::string figure_html(const figure_entry& f) {
    // a point shown as 1.6 pixels: the figures' 8-point labels read at about 13 pixels on screen
    return "<figure><img src=\"figures/" + html(f.file) + "\" alt=\"" + html(f.caption) + "\" style=\"width: " +
           std::to_string(static_cast<int>(f.width * 1.6)) + "px\">\n<figcaption>" + html(f.caption) + "</figcaption></figure>\n";
}

// Appends, in the order of report.figures, every figure whose section matches exactly, each shown
// open. A section with no figures adds nothing, not even a note.
void figures_of(std::string& page, const report_contents& report, std::string_view section) {
    for (const figure_entry& f : report.figures)
        if (f.section == section) page += figure_html(f);
}

// Figures of detail, each folded under its short title: the page stays short, a click opens one.
void folded_figures_of(std::string& page, const report_contents& report, std::string_view section) {
    // A figure without a summary is titled by its file name, so every fold has a clickable title.
    for (const figure_entry& f : report.figures)
        if (f.section == section)
            page += "<details><summary>" + html(f.summary.empty() ? f.file : f.summary) + "</summary>\n" + figure_html(f) +
                    "</details>\n";
}

// cell and number_cell differ only in the number class, which right-aligns the text with tabular
// digits. Both escape their text.
std::string cell(std::string_view text) { return "<td>" + html(text) + "</td>"; }
std::string number_cell(std::string_view text) { return "<td class=\"number\">" + html(text) + "</td>"; }

// Writes one genome run's part in this order: a summary line, the per-trait table, the QTL and/or
// peaks tables, the figures, the effects figures and the search path. Which columns the trait
// table has depends on has_model and has_steps. Each optional header below is matched by an
// optional cell in every row, so the rows stay as wide as the header.
void genome_run_part(std::string& page, const report_contents& report, const genome_run& run) {
    std::string groups;
    // Joins the group names with ", ", so groups 1, 2 and 3 give "1, 2, 3".
    for (const scan_group& g : run.scan.groups) groups += (groups.empty() ? "" : ", ") + g.group;
    page += "<p>" + html(run.prefix) + "_scan.tsv: " + std::to_string(run.scan.traits.size()) + " trait(s) on " +
            std::to_string(run.scan.groups.size()) + " linkage group(s) (" + html(groups) + ").</p>\n";

    // per trait: its thresholds and its final model (or its peaks above the 95% threshold)
    page += "<table class=\"traits\"><tr><th>Trait</th><th>Permutations</th><th>Threshold 90%</th><th>95%</th><th>99%</th>";
    // This header is chosen once for the whole table, so every row's count below must follow the
    // same has_model test.
    page += run.has_model ? "<th>QTL in the final model</th>" : "<th>Peaks above 95%</th>";
    if (run.has_steps) page += "<th>Model LOD</th><th>% variance (joint)</th>";
    page += "</tr>\n";
    for (const std::string& trait : run.scan.traits) {
        // When no thresholds are found for this trait, four dashes keep the row as wide as the
        // header.
        const genome_thresholds* th = find_thresholds(run, trait);
        page += "<tr>" + cell(trait);
        if (th != nullptr)
            page += number_cell(th->permutations.text) + number_cell(th->lods[0].text) + number_cell(th->lods[1].text) +
                    number_cell(th->lods[2].text);
        else
            page += "<td>&ndash;</td><td>&ndash;</td><td>&ndash;</td><td>&ndash;</td>";
        // bool adds as 0 or 1. With a model this counts the trait's QTL. Without one it counts
        // only the trait's peaks flagged above_95.
        int count = 0;
        if (run.has_model) {
            for (const genome_qtl& q : run.qtls) count += q.trait == trait;
        } else {
            for (const genome_peak& p : run.peaks) count += p.trait == trait && p.above_95;
        }
        // With neither a model nor peaks, a count of 0 would read as a result, so a dash is shown
        // instead.
        page += run.has_model || run.has_peaks ? number_cell(std::to_string(count)) : "<td>&ndash;</td>";
        if (run.has_steps) {
            const model_step* final_row = nullptr;
            // If a trait has several rows with action "final", the last one in run.steps is used.
            for (const model_step& m : run.steps)
                if (m.trait == trait && m.action == "final") final_row = &m;
            page += final_row ? number_cell(final_row->model_lod.text) + number_cell(final_row->variance_pct.text)
                              : "<td>&ndash;</td><td>&ndash;</td>";
        }
        page += "</tr>\n";
    }
    page += "</table>\n";

    if (run.has_model) {
        page += "<h3>QTL of the final models (" + html(run.prefix) + "_qtl.tsv)</h3>\n";
        if (run.qtls.empty()) page += "<p class=\"empty\">No trait has a QTL in its final model.</p>\n";
        else {
            page += "<table class=\"qtl\"><tr><th>Trait</th><th>QTL</th><th>Linkage group</th><th>Position (cM)</th>"
                    "<th>Support interval (cM)</th><th>LOD drop-one</th><th>% variance</th></tr>\n";
            // The QTL label gets a "Q" prefix, so qtl "2" shows as Q2. The support interval's two
            // ends are joined by an en dash.
            for (const genome_qtl& q : run.qtls)
                page += "<tr>" + cell(q.trait) + cell("Q" + q.qtl) + cell(q.group) + number_cell(q.position.text) +
                        cell(q.support_from.text + " \u2013 " + q.support_to.text) + number_cell(q.lod_drop_one.text) +
                        number_cell(q.variance_pct.text) + "</tr>\n";
            page += "</table>\n";
        }
    }
    if (run.has_peaks) {
        // without a model the peaks are the result; beside one, they are folded for comparison
        bool any = false;
        // any is true if any peak of any trait lies above its 95% threshold. Only such peaks are
        // listed below.
        for (const genome_peak& p : run.peaks) any = any || p.above_95;
        std::string table;
        if (!any) table = "<p class=\"empty\">No peak lies above its trait's 95% threshold.</p>\n";
        else {
            table = "<table class=\"peaks\"><tr><th>Trait</th><th>Linkage group</th><th>Position (cM)</th><th>LOD</th>"
                    "<th>Support interval (cM)</th><th>% variance</th></tr>\n";
            for (const genome_peak& p : run.peaks)
                if (p.above_95)
                    table += "<tr>" + cell(p.trait) + cell(p.group) + number_cell(p.position.text) + number_cell(p.lod.text) +
                             cell(p.support_from.text + " \u2013 " + p.support_to.text) + number_cell(p.variance_pct.text) + "</tr>\n";
            table += "</table>\n";
        }
        const std::string title = "Peaks of the one-QTL scan above the genome-wide 95% threshold (" + html(run.prefix) + "_peaks.tsv)";
        // With a model, the peaks table is folded under the title for comparison. Without one, it
        // gets a heading and a sentence saying the peaks stand in for the missing model.
        if (run.has_model) page += "<details><summary>" + title + "</summary>\n" + table + "</details>\n";
        else
            page += "<h3>" + title + "</h3>\n<p>No multiple-QTL model in the folder (" + html(run.prefix) +
                    "_qtl.tsv): the one-QTL scan's peaks.</p>\n" + table;
    }

    // the figures: traits with a mark first, open; the others folded
    const std::string genome_prefix = "genome_" + run.prefix + "_";
    std::string quiet;
    for (const figure_entry& f : report.figures) {
        // A figure belongs to this run when its section is "genome" and its file name starts with
        // genome_PREFIX_; compare returns 0 only on a match.
        if (f.section != "genome" || f.file.compare(0, genome_prefix.size(), genome_prefix) != 0) continue;
        // Figures without a summary are appended open at once. Those with one are collected in
        // quiet and added after, so every open figure comes before the folded ones whatever the
        // order in report.figures.
        if (f.summary.empty()) page += figure_html(f);
        else quiet += "<details><summary>" + html(f.summary) + "</summary>\n" + figure_html(f) + "</details>\n";
    }
    page += quiet;
    const std::string effects_prefix = "effects_" + run.prefix + "_";
    // The "Homologue effects" heading is written once, and only if the run has at least one
    // matching effects figure.
    bool heading = false;
    for (const figure_entry& f : report.figures) {
        if (f.section != "effects" || f.file.compare(0, effects_prefix.size(), effects_prefix) != 0) continue;
        if (!heading) page += "<h3>Homologue effects</h3>\n";
        heading = true;
        page += figure_html(f);
    }
    // The search path is folded away and left out entirely when the run has no steps.
    if (run.has_steps && !run.steps.empty()) {
        page += "<details><summary>Search path of the multiple-QTL models (" + html(run.prefix) + "_models.tsv)</summary>\n"
                "<table class=\"steps\"><tr><th>Trait</th><th>Step</th><th>Action</th><th>Linkage group</th><th>Position (cM)</th>"
                "<th>QTL</th><th>Model LOD</th><th>Penalised LOD</th><th>% variance</th><th>Residual variance</th></tr>\n";
        for (const model_step& m : run.steps)
            page += "<tr>" + cell(m.trait) + number_cell(m.step) + cell(m.action) + cell(m.group) + number_cell(m.position.text) +
                    number_cell(m.qtl_count.text) + number_cell(m.model_lod.text) + number_cell(m.penalised_lod.text) +
                    number_cell(m.variance_pct.text) + number_cell(m.residual_variance.text) + "</tr>\n";
        page += "</table></details>\n";
    }
}

// Runs appear in the order of report.genomes. A heading per run is added only when there are
// several, since the h2 alone names a single run.
void genome_section(std::string& page, const report_contents& report) {
    page += "<h2 id=\"genome\">Genome scan and QTL (qtl_genome)</h2>\n";
    if (report.genomes.empty()) {
        page += "<p class=\"empty\">No genome scan (PREFIX_scan.tsv with PREFIX_thresholds.tsv) in the folder.</p>\n";
        return;
    }
    for (const genome_run& run : report.genomes) {
        if (report.genomes.size() > 1) page += "<h3>" + html(run.prefix) + "</h3>\n";
        genome_run_part(page, report, run);
    }
}

void pairs_section(std::string& page, const report_contents& report) {
    page += "<h2 id=\"pairs\">Pairwise linkage (snp_pairwise)</h2>\n";
    if (report.pairwise.empty()) {
        page += "<p class=\"empty\">No pair results (.SNPpwd) in the folder.</p>\n";
        return;
    }
    page += "<table><tr><th>File</th><th>Markers analysed</th><th>Duplicates dropped</th><th>Pairs</th>"
            "<th>Pairs with LOD &ge; 3</th></tr>\n";
    // A negative duplicates count means the number is unknown, and it shows as a dash.
    for (const pairwise_summary& s : report.pairwise)
        page += "<tr><td>" + html(s.stem) + ".SNPpwd</td><td class=\"number\">" + std::to_string(s.markers) +
                "</td><td class=\"number\">" + (s.duplicates >= 0 ? std::to_string(s.duplicates) : "&ndash;") +
                "</td><td class=\"number\">" + std::to_string(s.pairs) + "</td><td class=\"number\">" +
                std::to_string(s.pairs_lod3) + "</td></tr>\n";
    page += "</table>\n";
    folded_figures_of(page, report, "pairs");
}

void groups_section(std::string& page, const report_contents& report) {
    page += "<h2 id=\"groups\">Linkage groups (snp_grouping)</h2>\n";
    if (report.trees.empty()) {
        page += "<p class=\"empty\">No grouping report (.SNPchi) in the folder.</p>\n";
        return;
    }
    page += "<table><tr><th>File</th><th>Markers</th><th>Groups</th><th>Markers per group</th></tr>\n";
    for (const grouping_tree& t : report.trees) {
        // counts has group_count + 1 slots so group numbers 1..group_count index it directly. Slot
        // 0 is unused, and values outside that range are not counted. For example, group {1, 2, 2,
        // 0} with group_count 2 gives "1: 1, 2: 2".
        std::vector<int> counts(static_cast<std::size_t>(t.group_count) + 1, 0);
        for (const int g : t.group)
            if (g >= 1 && g <= t.group_count) ++counts[static_cast<std::size_t>(g)];
        std::string sizes;
        for (int g = 1; g <= t.group_count; ++g)
            sizes += (g > 1 ? ", " : "") + std::to_string(g) + ": " + std::to_string(counts[static_cast<std::size_t>(g)]);
        // The Markers column counts all names, including markers that fall in no group, so it can
        // exceed the sum of the per-group sizes.
        page += "<tr><td>" + html(t.stem) + ".SNPchi</td><td class=\"number\">" + std::to_string(t.names.size()) +
                "</td><td class=\"number\">" + std::to_string(t.group_count) + "</td><td>" + sizes + "</td></tr>\n";
    }
    page += "</table>\n";
    figures_of(page, report, "groups");
}

// Which parents a map's markers segregate from: P1 only, P2 only, both.
std::array<int, 3> segregation_counts(const linkage_map& m) {
    // A parent counts as segregating when carried_alleles gives 1 to 3, not 0 or 4. The entries
    // from index 0 and index 4 are read as P1's and P2's. Markers where neither parent segregates
    // add to no count, so the three counts can sum to fewer than the markers.
    std::array<int, 3> counts{};
    for (const auto& phase : m.phases) {
        const int d1 = carried_alleles(&phase[0]), d2 = carried_alleles(&phase[4]);
        const bool s1 = d1 > 0 && d1 < 4, s2 = d2 > 0 && d2 < 4;
        // The commas evaluate all three additions, and each bool adds 0 or 1.
        counts[0] += s1 && !s2, counts[1] += s2 && !s1, counts[2] += s1 && s2;
    }
    return counts;
}

void maps_section(std::string& page, const report_contents& report) {
    page += "<h2 id=\"maps\">Linkage maps</h2>\n";
    if (report.maps.empty() && report.map_reports.empty()) {
        page += "<p class=\"empty\">No linkage map (.map) in the folder.</p>\n";
        return;
    }
    page += "<table class=\"maps\"><tr><th>Map</th><th>Markers in the group</th><th>Mapped</th><th>Left out</th><th>Length (cM)</th>"
            "<th>Largest gap (cM)</th><th>Segregating from P1 only</th><th>from P2 only</th><th>from both</th></tr>\n";
    // A report's group whose .map was not found gets three dashes in place of the segregation
    // counts.
    auto segregation_cells = [&](const linkage_map* m) {
        if (m == nullptr) return std::string("<td>&ndash;</td><td>&ndash;</td><td>&ndash;</td>");
        const std::array<int, 3> c = segregation_counts(*m);
        return number_cell(std::to_string(c[0])) + number_cell(std::to_string(c[1])) + number_cell(std::to_string(c[2]));
    };
    // the groups of snp_map's reports, with the numbers as the reports give them
    std::vector<std::string> reported;
    for (const map_report& r : report.map_reports)
        for (const mapped_group& g : r.groups) {
            // Drops the last four characters of the map file name, so "LG1.map" gives "LG1". A
            // name of four characters or fewer gives an empty stem, and that row is labelled as
            // not mapped.
            const std::string stem = g.map_file.size() > 4 ? g.map_file.substr(0, g.map_file.size() - 4) : "";
            const linkage_map* m = stem.empty() ? nullptr : find_map(report, stem);
            // Stems whose map is found are remembered so that the loop below does not list the
            // same map a second time.
            if (m != nullptr) reported.push_back(stem);
            page += "<tr>" + cell(stem.empty() ? r.stem + " group " + g.group + " (not mapped)" : stem) + number_cell(g.markers.text) +
                    number_cell(g.mapped.text) + number_cell(g.left_out.text) + number_cell(g.length.text) +
                    number_cell(g.largest_gap.text) + segregation_cells(m) + "</tr>\n";
        }
    // maps that no report describes: their length and largest gap from their positions
    bool unreported = false;
    for (const linkage_map& m : report.maps) {
        if (std::find(reported.begin(), reported.end(), m.stem) != reported.end()) continue;
        unreported = true;
        // Length is the last position minus the first, taken in stored order. Positions 0, 12.5
        // and 30 give length 30 and largest gap 17.5. A map with no positions shows 0 for both.
        double lo = 0.0, hi = 0.0, gap = 0.0;
        if (!m.positions.empty()) lo = m.positions.front(), hi = m.positions.back();
        for (std::size_t k = 1; k < m.positions.size(); ++k) gap = std::max(gap, m.positions[k] - m.positions[k - 1]);
        // Only the mapped count is known here (the number of names), so markers and left-out show
        // dashes. The asterisk on the stem points to the note below the table.
        page += "<tr>" + cell(m.stem + "*") + "<td>&ndash;</td>" + number_cell(std::to_string(m.names.size())) +
                "<td>&ndash;</td>" + number_cell(fixed_text(hi - lo, 2, no_number)) + number_cell(fixed_text(gap, 2, no_number)) +
                segregation_cells(&m) + "</tr>\n";
    }
    page += "</table>\n";
    if (!report.map_reports.empty())
        page += "<p class=\"note\">Markers, length and largest gap as snp_map reports them (.mapout).</p>\n";
    if (unreported) page += "<p class=\"note\">* a map without a .mapout report: its length and largest gap from its positions.</p>\n";
    figures_of(page, report, "genome_map");
    folded_figures_of(page, report, "maps");
}

void qtl_section(std::string& page, const report_contents& report) {
    page += "<h2 id=\"qtl\">Interval mapping of single groups (qtl_interval, qtl_permutation)</h2>\n";
    if (report.qtls.empty()) {
        // The empty message mentions the genome scan when one exists, so the reader knows
        // single-group results are not needed.
        page += report.genomes.empty() ? "<p class=\"empty\">No interval-mapping results (*Lodprof.out) in the folder.</p>\n"
                                       : "<p class=\"empty\">No single-group interval mapping (*Lodprof.out) in the folder; the "
                                         "genome scan above maps every group.</p>\n";
        return;
    }
    page += "<table><tr><th>Trait</th><th>Linkage group</th><th>Best position (cM)</th><th>LOD</th>"
            "<th>% variance</th><th>1.5-LOD interval (cM)</th><th>Thresholds 90% / 95% / 99% (this group's permutations)</th>"
            "<th>Above 95%?</th></tr>\n";
    for (const qtl_result& q : report.qtls) {
        std::string thresholds = "none", above = "&ndash;";
        // Without permutation results, thresholds shows "none" and the Above column keeps its
        // dash.
        if (q.permutations != nullptr) {
            const auto& t = q.permutations->thresholds;
            // t[0], t[1] and t[2] are the 90%, 95% and 99% thresholds. A non-finite threshold
            // shows as a dash.
            thresholds = fixed_text(t[0], 2, no_number) + " / " + fixed_text(t[1], 2, no_number) + " / " + fixed_text(t[2], 2, no_number) + " (" +
                         std::to_string(q.permutations->maxima.size()) + " permutations)";
            // The best LOD is judged against the 95% threshold t[1]. A verdict of none leaves the
            // dash; otherwise it reads yes or no.
            const qtl_verdict verdict = significance(q.best_lod, t[1]);
            if (verdict != qtl_verdict::none) above = verdict == qtl_verdict::significant ? "<span class=\"yes\">yes</span>" : "no";
        }
        std::string interval = "&ndash;";
        // An end flagged open is written with "group start" or "group end" after its position, as
        // the methods list explains.
        if (q.interval.found)
            interval = fixed_text(q.interval.from, 1, no_number) + (q.interval.open_left ? " (group start)" : "") + " &ndash; " +
                       fixed_text(q.interval.to, 1, no_number) + (q.interval.open_right ? " (group end)" : "");
        // The trait shows as its name with its number in parentheses, for example "yield (3)".
        page += "<tr><td>" + html(q.trait_name) + " (" + std::to_string(q.trait) + ")</td><td>" + html(q.group) +
                "</td><td class=\"number\">" + fixed_text(q.best_position, 1, no_number) + "</td><td class=\"number\">" +
                fixed_text(q.best_lod, 2, no_number) + "</td><td class=\"number\">" + fixed_text(q.variance_percent, 2, no_number) + "</td><td>" +
                interval + "</td><td>" + thresholds + "</td><td>" + above + "</td></tr>\n";
    }
    page += "</table>\n";
    figures_of(page, report, "qtl");
}

void models_section(std::string& page, const report_contents& report) {
    page += "<h2 id=\"models\">QTL models (qtl_models, qtl_allele_pair)</h2>\n";
    if (report.model_reports.empty()) {
        page += "<p class=\"empty\">No model report (*qmm.out, *qmm_add.out) in the folder.</p>\n";
        return;
    }
    page += "<table><tr><th>Report</th><th>Trait</th><th>Best model</th><th>Adjusted R&sup2; (%)</th><th>SIC</th></tr>\n";
    for (const model_report& r : report.model_reports)
        for (const best_model& m : r.models) {
            // Keeps the part after the last '/'. With no '/', find_last_of gives npos, and npos +
            // 1 wraps to 0, so the whole path is kept.
            const std::string file = r.path.substr(r.path.find_last_of('/') + 1);
            page += "<tr><td>" + html(file) + (r.allele_pair ? " (allele pair)" : " (simple models)") + "</td><td>" +
                    html(m.trait) + "</td><td>" + html(m.model) + "</td><td class=\"number\">" + html(m.adjusted_r2) +
                    "</td><td class=\"number\">" + html(m.sic) + "</td></tr>\n";
        }
    page += "</table>\n";
}

}  // namespace

std::string report_page(const report_contents& report) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                       html(report.title) + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n";
    // The folder is shown with its full path, so a saved copy of the page still names where its
    // outputs came from.
    page += "<h1>" + html(report.title) + "</h1>\n<p class=\"folder\">Outputs of the folder " + html(full_path(report.folder)) + "</p>\n";
    // as a paper's results: the genome and its QTL, then the maps, then the detail they rest on
    page += "<nav><ol><li><a href=\"#genome\">Genome scan and QTL</a></li><li><a href=\"#qtl\">Single groups</a></li>"
            "<li><a href=\"#models\">QTL models</a></li><li><a href=\"#maps\">Linkage maps</a></li>"
            "<li><a href=\"#groups\">Linkage groups</a></li><li><a href=\"#pairs\">Pairwise linkage</a></li>"
            "<li><a href=\"#notes\">Left out</a></li><li><a href=\"#methods\">How the numbers are taken</a></li></ol></nav>\n";
    // The sections are appended in the order of the nav list above, and each h2 id matches one of
    // its anchors. Reordering one means reordering the other.
    genome_section(page, report);
    qtl_section(page, report);
    models_section(page, report);
    maps_section(page, report);
    groups_section(page, report);
    pairs_section(page, report);

    page += "<h2 id=\"notes\">Left out</h2>\n";
    // With no notes, the section states that nothing was left out rather than standing empty.
    if (report.notes.empty()) page += "<p>Nothing: every kind of output was found and drawn.</p>\n";
    else {
        page += "<ul class=\"notes\">\n";
        for (const std::string& note : report.notes) page += "<li>" + html(note) + "</li>\n";
        page += "</ul>\n";
    }
    // The methods list is fixed text. It describes how the numbers shown above are produced and
    // does not change with the report.
    page += "<h2 id=\"methods\">How the numbers are taken</h2>\n<ul>\n"
            "<li>Permutation thresholds: the maximum LOD of each permutation is sorted; with <i>n</i> maxima the "
            "threshold at level <i>q</i>% is the <i>k</i>-th smallest, <i>k</i> = &lceil;<i>q</i>&thinsp;<i>n</i>&thinsp;/&thinsp;100&rceil; "
            "(100 permutations: the 95th smallest for 95%).</li>\n"
            "<li>Support interval: the stretch around the highest LOD in which the LOD stays within 1.5 of it, its ends "
            "interpolated between the 1 cM grid positions; an end marked &ldquo;group start&rdquo; or &ldquo;group end&rdquo; "
            "is where the profile ends before the LOD drops by 1.5. The LOD figures shade it only where the highest LOD "
            "lies above the 95% threshold (or no threshold is known).</li>\n"
            "<li>A QTL is marked on its map when its highest LOD lies above the 95% threshold of its own permutations "
            "(equal to it is not enough: at least 95% of the permutation maxima lie at or below the threshold).</li>\n"
            "<li>Genome scan: the LOD curves, thresholds, QTL, support intervals, effects and map lengths on this page "
            "are those of qtl_genome's and snp_map's tables, shown as the tables write them.</li>\n"
            "<li>Pairwise heatmap: strong linkage is light in both triangles (small recombination fraction above the "
            "diagonal, high LOD below); pairs with a LOD below 1 are grey in both, their recombination fraction "
            "being no evidence either way.</li>\n</ul>\n";
    page += "</body>\n</html>\n";
    return page;
}
