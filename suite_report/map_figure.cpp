// A linkage map: the four homologues of each parent as bars along the map, every marker's allele
// drawn on the homologues that carry it, marker names beside the map, QTLs as support intervals.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colour_scales.h"
#include "plain_text.h"
#include "label_placement.h"
#include "plot_axes.h"
#include "report_figures.h"

namespace {

constexpr double name_size = 7.0;
constexpr double name_gap = 8.2;         // room of one marker name
constexpr double bar_width = 9.0;
constexpr double bar_pitch = 14.0;
constexpr double parent_gap = 12.0;
constexpr double qtl_pitch = 18.0;
constexpr double max_named_height = 1500.0;
constexpr const char* p1_colour = palette_vermillion;
constexpr const char* p2_colour = palette_blue;
constexpr const char* qtl_colour = palette_green;

}  // namespace

drawn_figure draw_linkage_map(const linkage_map& map, std::span<const map_qtl> qtls) {
    const std::size_t n = map.names.size();
    double lo = 0.0, hi = 1.0;
    if (n > 0) {
        lo = *std::min_element(map.positions.begin(), map.positions.end());
        hi = *std::max_element(map.positions.begin(), map.positions.end());
    }
    if (hi - lo < 1.0) hi = lo + 1.0;
    const bool named = static_cast<double>(n) * name_gap <= max_named_height;
    const double map_height = std::clamp(named ? static_cast<double>(n) * name_gap * 1.05 : 700.0, 300.0, max_named_height);

    double name_width = 0.0;
    for (const std::string& name : map.names) name_width = std::max(name_width, svg_text_width(name, name_size));
    const double axis_x = 50.0;
    const double qtl_x = axis_x + 10.0;
    const double bars_x = qtl_x + qtl_pitch * static_cast<double>(qtls.size()) + 6.0;
    auto bar_left = [&](int h) { return bars_x + h * bar_pitch + (h >= 4 ? parent_gap : 0.0); };
    const double bars_end = bar_left(7) + bar_width;
    const double names_x = bars_end + (named ? 34.0 : 10.0);
    const double width = std::max(names_x + (named ? name_width : 0.0) + 12.0, 330.0);
    const double top = 62.0;
    const double legend_y = top + map_height + 24.0;
    const double height = legend_y + (qtls.empty() ? 14.0 : 28.0);
    svg_document doc = svg_begin(width, height);
    const axis_map y_axis{lo, hi, top, top + map_height};

    const std::string title = "Linkage map " + map.stem;
    svg_text(doc, 12, 16, title, {.size = 10, .bold = true});
    svg_text(doc, 12, 29,
             std::to_string(n) + " markers, " + fixed_text(lo, 1) + "-" + fixed_text(hi, 1) + " cM" +
                 (named ? "" : "; names left out (too many to set apart)"),
             {.size = 8});
    // parents and homologue numbers
    svg_text(doc, (bar_left(0) + bar_left(3) + bar_width) / 2, top - 22, "P1", {.size = 9, .anchor = "middle", .bold = true});
    svg_text(doc, (bar_left(4) + bar_left(7) + bar_width) / 2, top - 22, "P2", {.size = 9, .anchor = "middle", .bold = true});
    for (int h = 0; h < 8; ++h)
        svg_text(doc, bar_left(h) + bar_width / 2, top - 8, std::to_string(h + 1), {.size = 8, .anchor = "middle"});

    draw_y_axis(doc, y_axis, axis_x, round_ticks(lo, hi, std::max(4, static_cast<int>(map_height / 60))), "Position (cM)", 14);

    // homologue bars
    for (int h = 0; h < 8; ++h)
        svg_rect(doc, bar_left(h), top - 2, bar_width, map_height + 4, {.fill = "#EDEDED", .stroke = "#8C8C8C", .stroke_width = 0.5});
    // alleles: one path per parent, a short band across the bar at each carried allele
    std::string p1_path, p2_path;
    for (std::size_t m = 0; m < n; ++m) {
        const double y = axis_point(y_axis, map.positions[m]);
        for (int h = 0; h < 8; ++h) {
            if (map.phases[m][h] != 2) continue;
            (h < 4 ? p1_path : p2_path) +=
                "M" + svg_number(bar_left(h)) + ' ' + svg_number(y - 0.8) + "h" + svg_number(bar_width) + "v1.6h-" + svg_number(bar_width) + "z";
        }
    }
    if (!p1_path.empty()) svg_path(doc, p1_path, {.fill = p1_colour});
    if (!p2_path.empty()) svg_path(doc, p2_path, {.fill = p2_colour});

    // marker names, spread apart and joined to their positions
    std::vector<double> wanted(n);
    for (std::size_t m = 0; m < n; ++m) wanted[m] = axis_point(y_axis, map.positions[m]);
    std::string leaders;
    if (named) {
        const std::vector<double> placed = spread_labels(wanted, name_gap, top, top + map_height);
        for (std::size_t m = 0; m < n; ++m) {
            leaders += "M" + svg_number(bars_end + 2) + ' ' + svg_number(wanted[m]) + "h6L" + svg_number(names_x - 8) + ' ' +
                       svg_number(placed[m]) + "h6";
            svg_text(doc, names_x - 1, placed[m] + name_size * 0.35, map.names[m], {.size = name_size});
        }
    } else {
        for (std::size_t m = 0; m < n; ++m) leaders += "M" + svg_number(bars_end + 2) + ' ' + svg_number(wanted[m]) + "h6";
    }
    if (!leaders.empty()) svg_path(doc, leaders, {.stroke = "#7F7F7F", .stroke_width = 0.4});

    // QTLs: the support interval as a bar, the best position as a triangle pointing at the map
    for (std::size_t q = 0; q < qtls.size(); ++q) {
        const support_interval& s = qtls[q].interval;
        const double x = qtl_x + qtl_pitch * static_cast<double>(q) + 4.0;
        const double a = axis_point(y_axis, s.from), b = axis_point(y_axis, s.to);
        svg_group_begin(doc, qtls[q].trait_name + ": best position " + fixed_text(s.peak_position, 1) + " cM, LOD " +
                                 fixed_text(s.peak_lod, 2) + ", support interval " + fixed_text(s.from, 1) + "-" + fixed_text(s.to, 1) + " cM");
        svg_rect(doc, x, a, 5, std::max(b - a, 1.0), {.fill = qtl_colour, .fill_opacity = 0.45, .stroke = qtl_colour, .stroke_width = 0.6});
        const double y = axis_point(y_axis, s.peak_position);
        const double px[3] = {x + 6, x + 12, x + 6}, ty[3] = {y - 4, y, y + 4};
        svg_polyline(doc, px, ty, {.fill = qtl_colour}, true);
        svg_text(doc, x + 2.5, top - 8, qtls[q].trait_name, {.size = 8, .anchor = "start", .fill = qtl_colour, .rotate = -90});
        svg_group_end(doc);
    }

    // legend
    double lx = 12.0;
    const svg_font legend{.size = 8};
    svg_rect(doc, lx, legend_y - 6, 9, 3, {.fill = p1_colour});
    svg_text(doc, lx + 13, legend_y - 2, "allele on a P1 homologue", legend);
    lx += 13 + svg_text_width("allele on a P1 homologue", 8) + 12;
    svg_rect(doc, lx, legend_y - 6, 9, 3, {.fill = p2_colour});
    svg_text(doc, lx + 13, legend_y - 2, "allele on a P2 homologue", legend);
    if (!qtls.empty()) {
        svg_rect(doc, 12, legend_y + 6, 5, 9, {.fill = qtl_colour, .fill_opacity = 0.45, .stroke = qtl_colour, .stroke_width = 0.6});
        svg_text(doc, 25, legend_y + 13, "QTL: 1.5-LOD support interval, triangle at the best position", legend);
    }

    std::string description = "Linkage map " + map.stem + " with " + std::to_string(n) +
                              " markers; bars are the homologues 1-4 of P1 and 5-8 of P2, a band marks the scored allele";
    for (const map_qtl& q : qtls)
        description += "; QTL of " + q.trait_name + " at " + fixed_text(q.interval.peak_position, 1) + " cM";
    return {svg_finish(doc, title, description), doc.width};
}
