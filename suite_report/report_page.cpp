// The report page: one HTML file with its style inside, a section per step of the pipeline with
// the step's key numbers, and the figures from figures/ beside it.
#include <cmath>
#include <cstdio>

#include "phase_codes.h"
#include "plain_text.h"
#include "qtl_significance.h"
#include "report_contents.h"
#include "stop.h"
#include "svg_writer.h"

namespace {

std::string html(std::string_view text) { return svg_escape(text); }
// A number the page cannot give (no finite value) shows as a dash.
constexpr const char* no_number = "&ndash;";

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

void figures_of(std::string& page, const report_contents& report, std::string_view section) {
    for (const figure_entry& f : report.figures) {
        if (f.section != section) continue;
        // a point shown as 1.6 pixels: the figures' 8-point labels read at about 13 pixels on screen
        page += "<figure><img src=\"figures/" + html(f.file) + "\" alt=\"" + html(f.caption) + "\" style=\"width: " +
                std::to_string(static_cast<int>(f.width * 1.6)) + "px\">\n<figcaption>" +
                html(f.caption) + "</figcaption></figure>\n";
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
    for (const pairwise_summary& s : report.pairwise)
        page += "<tr><td>" + html(s.stem) + ".SNPpwd</td><td class=\"number\">" + std::to_string(s.markers) +
                "</td><td class=\"number\">" + (s.duplicates >= 0 ? std::to_string(s.duplicates) : "&ndash;") +
                "</td><td class=\"number\">" + std::to_string(s.pairs) + "</td><td class=\"number\">" +
                std::to_string(s.pairs_lod3) + "</td></tr>\n";
    page += "</table>\n";
    figures_of(page, report, "pairs");
}

void groups_section(std::string& page, const report_contents& report) {
    page += "<h2 id=\"groups\">Linkage groups (snp_grouping)</h2>\n";
    if (report.trees.empty()) {
        page += "<p class=\"empty\">No grouping report (.SNPchi) in the folder.</p>\n";
        return;
    }
    page += "<table><tr><th>File</th><th>Markers</th><th>Groups</th><th>Markers per group</th></tr>\n";
    for (const grouping_tree& t : report.trees) {
        std::vector<int> counts(static_cast<std::size_t>(t.group_count) + 1, 0);
        for (const int g : t.group)
            if (g >= 1 && g <= t.group_count) ++counts[static_cast<std::size_t>(g)];
        std::string sizes;
        for (int g = 1; g <= t.group_count; ++g)
            sizes += (g > 1 ? ", " : "") + std::to_string(g) + ": " + std::to_string(counts[static_cast<std::size_t>(g)]);
        page += "<tr><td>" + html(t.stem) + ".SNPchi</td><td class=\"number\">" + std::to_string(t.names.size()) +
                "</td><td class=\"number\">" + std::to_string(t.group_count) + "</td><td>" + sizes + "</td></tr>\n";
    }
    page += "</table>\n";
    figures_of(page, report, "groups");
}

void maps_section(std::string& page, const report_contents& report) {
    page += "<h2 id=\"maps\">Linkage maps</h2>\n";
    if (report.maps.empty()) {
        page += "<p class=\"empty\">No linkage map (.map) in the folder.</p>\n";
        return;
    }
    page += "<table><tr><th>Map</th><th>Markers</th><th>Length (cM)</th><th>Segregating from P1 only</th>"
            "<th>from P2 only</th><th>from both</th></tr>\n";
    for (const linkage_map& m : report.maps) {
        int p1_only = 0, p2_only = 0, both = 0;
        for (const auto& phase : m.phases) {
            const int d1 = carried_alleles(&phase[0]), d2 = carried_alleles(&phase[4]);
            const bool s1 = d1 > 0 && d1 < 4, s2 = d2 > 0 && d2 < 4;
            p1_only += s1 && !s2, p2_only += s2 && !s1, both += s1 && s2;
        }
        double lo = 0.0, hi = 0.0;
        if (!m.positions.empty()) lo = m.positions.front(), hi = m.positions.back();
        page += "<tr><td>" + html(m.stem) + "</td><td class=\"number\">" + std::to_string(m.names.size()) +
                "</td><td class=\"number\">" + fixed_text(hi - lo, 1, no_number) + "</td><td class=\"number\">" + std::to_string(p1_only) +
                "</td><td class=\"number\">" + std::to_string(p2_only) + "</td><td class=\"number\">" +
                std::to_string(both) + "</td></tr>\n";
    }
    page += "</table>\n";
    figures_of(page, report, "maps");
}

void qtl_section(std::string& page, const report_contents& report) {
    page += "<h2 id=\"qtl\">QTL interval mapping and permutation tests (qtl_interval, qtl_permutation)</h2>\n";
    if (report.qtls.empty()) {
        page += "<p class=\"empty\">No interval-mapping results (*Lodprof.out) in the folder.</p>\n";
        return;
    }
    page += "<table><tr><th>Trait</th><th>Linkage group</th><th>Best position (cM)</th><th>LOD</th>"
            "<th>% variance</th><th>1.5-LOD interval (cM)</th><th>Thresholds 90% / 95% / 99%</th>"
            "<th>Above 95%?</th></tr>\n";
    for (const qtl_result& q : report.qtls) {
        std::string thresholds = "none", above = "&ndash;";
        if (q.permutations != nullptr) {
            const auto& t = q.permutations->thresholds;
            thresholds = fixed_text(t[0], 2, no_number) + " / " + fixed_text(t[1], 2, no_number) + " / " + fixed_text(t[2], 2, no_number) + " (" +
                         std::to_string(q.permutations->maxima.size()) + " permutations)";
            const qtl_verdict verdict = significance(q.best_lod, t[1]);
            if (verdict != qtl_verdict::none) above = verdict == qtl_verdict::significant ? "<span class=\"yes\">yes</span>" : "no";
        }
        std::string interval = "&ndash;";
        if (q.interval.found)
            interval = fixed_text(q.interval.from, 1, no_number) + (q.interval.open_left ? " (group start)" : "") + " &ndash; " +
                       fixed_text(q.interval.to, 1, no_number) + (q.interval.open_right ? " (group end)" : "");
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
    page += "<h1>" + html(report.title) + "</h1>\n<p class=\"folder\">Outputs of the folder " + html(full_path(report.folder)) + "</p>\n";
    page += "<nav><ol><li><a href=\"#pairs\">Pairwise linkage</a></li><li><a href=\"#groups\">Linkage groups</a></li>"
            "<li><a href=\"#maps\">Linkage maps</a></li><li><a href=\"#qtl\">QTL interval mapping</a></li>"
            "<li><a href=\"#models\">QTL models</a></li><li><a href=\"#notes\">Left out</a></li>"
            "<li><a href=\"#methods\">How the numbers are taken</a></li></ol></nav>\n";
    pairs_section(page, report);
    groups_section(page, report);
    maps_section(page, report);
    qtl_section(page, report);
    models_section(page, report);

    page += "<h2 id=\"notes\">Left out</h2>\n";
    if (report.notes.empty()) page += "<p>Nothing: every kind of output was found and drawn.</p>\n";
    else {
        page += "<ul class=\"notes\">\n";
        for (const std::string& note : report.notes) page += "<li>" + html(note) + "</li>\n";
        page += "</ul>\n";
    }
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
            "<li>Pairwise heatmap: strong linkage is light in both triangles (small recombination fraction above the "
            "diagonal, high LOD below).</li>\n</ul>\n";
    page += "</body>\n</html>\n";
    return page;
}
