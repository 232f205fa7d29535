// A linkage map: the markers' positions along the group, and for every marker a row of its own
// with the phase in both parents (one cell per homologue, filled where the homologue carries the
// scored allele) and its name; the rows are spread apart and joined to their positions, so that
// markers at one position keep their own phases. QTL as support intervals beside the axis.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colour_scales.h"
#include "plain_text.h"
#include "label_placement.h"
#include "plot_axes.h"
#include "report_figures.h"

namespace {

constexpr double row_named = 8.2;        // room of one marker's row when its name is written
constexpr double max_map_height = 1500.0;
constexpr double cell_width = 7.0;
constexpr double parent_gap = 5.0;
constexpr double qtl_pitch = 22.0;
constexpr double chromosome_width = 7.0;
constexpr const char* p1_colour = palette_vermillion;
constexpr const char* p2_colour = palette_blue;
constexpr const char* absent_colour = "#E4E4E4";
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
    // a row per marker: full height with its name while they fit, thinner rows without names beyond
    const double row = std::min(row_named, max_map_height / 1.05 / std::max<double>(static_cast<double>(n), 1.0));
    const bool named = row >= 6.0;
    const double name_size = std::min(7.0, row * 0.85);
    const double map_height = std::clamp(static_cast<double>(n) * row * 1.05, 300.0, max_map_height);

    double name_width = 0.0;
    if (named)
        for (const std::string& name : map.names) name_width = std::max(name_width, svg_text_width(name, name_size));
    const double axis_x = 50.0;
    const double qtl_x = axis_x + 10.0;
    const double chromosome_x = qtl_x + qtl_pitch * static_cast<double>(qtls.size()) + 6.0;
    const double grid_x = chromosome_x + chromosome_width + 40.0;
    auto cell_left = [&](int h) { return grid_x + h * cell_width + (h >= 4 ? parent_gap : 0.0); };
    const double grid_end = cell_left(7) + cell_width;
    const double names_x = grid_end + 4.0;
    const std::string subtitle = std::to_string(n) + " markers, " + fixed_text(lo, 1) + "-" + fixed_text(hi, 1) +
                                 " cM; each marker's phase in its own row" + (named ? "" : " (names left out: too many to set apart)");
    const struct {
        const char* colour;
        const char* text;
    } keys[] = {{p1_colour, "P1 homologue carries the allele"}, {p2_colour, "P2 homologue carries it"}, {absent_colour, "does not"}};
    double legend_width = 12.0;
    for (const auto& k : keys) legend_width += cell_width + 3 + svg_text_width(k.text, 8) * 1.12 + 16;
    // room for the rows and names, and for the subtitle and legend (widths allowed a little more for wider faces)
    const double width = std::max({names_x + (named ? name_width : 0.0) + 12.0, 330.0, legend_width,
                                   24.0 + svg_text_width(subtitle, 8) * 1.12});
    const double top = 62.0;
    const double legend_y = top + map_height + 24.0;
    const double height = legend_y + (qtls.empty() ? 14.0 : 28.0);
    svg_document doc = svg_begin(width, height);
    const axis_map y_axis{lo, hi, top, top + map_height};

    const std::string title = "Linkage map " + map.stem;
    svg_text(doc, 12, 16, title, {.size = 10, .bold = true});
    svg_text(doc, 12, 29, subtitle, {.size = 8});
    // parents and homologue numbers over the phase cells
    svg_text(doc, (cell_left(0) + cell_left(3) + cell_width) / 2, top - 22, "P1", {.size = 9, .anchor = "middle", .bold = true});
    svg_text(doc, (cell_left(4) + cell_left(7) + cell_width) / 2, top - 22, "P2", {.size = 9, .anchor = "middle", .bold = true});
    for (int h = 0; h < 8; ++h)
        svg_text(doc, cell_left(h) + cell_width / 2, top - 8, std::to_string(h + 1), {.size = 7, .anchor = "middle"});

    draw_y_axis(doc, y_axis, axis_x, round_ticks(lo, hi, std::max(4, static_cast<int>(map_height / 60))), "Position (cM)", 14);

    // the group as a bar with a tick at every marker
    svg_rect(doc, chromosome_x, top - 1, chromosome_width, map_height + 2,
             {.fill = "#F2F2F2", .stroke = "#6F6F6F", .stroke_width = 0.6});
    std::vector<double> wanted(n);
    for (std::size_t m = 0; m < n; ++m) wanted[m] = axis_point(y_axis, map.positions[m]);
    std::string ticks, leaders;
    for (std::size_t m = 0; m < n; ++m) ticks += "M" + svg_number(chromosome_x) + ' ' + svg_number(wanted[m]) + "h" + svg_number(chromosome_width);
    if (!ticks.empty()) svg_path(doc, ticks, {.stroke = "#000000", .stroke_width = 0.5});

    // each marker's row: leader from its position, phase cells, name
    const std::vector<double> placed = spread_labels(wanted, row, top, top + map_height);
    const double cell_height = std::max(row * 0.8, 0.6);
    std::string p1_cells, p2_cells, absent_cells;
    for (std::size_t m = 0; m < n; ++m) {
        leaders += "M" + svg_number(chromosome_x + chromosome_width) + ' ' + svg_number(wanted[m]) + "h4L" +
                   svg_number(grid_x - 6) + ' ' + svg_number(placed[m]) + "h4";
        for (int h = 0; h < 8; ++h) {
            const int digit = map.phases[m][h];
            if (digit == 0) continue;   // not in the file: left blank
            std::string& path = digit == 2 ? (h < 4 ? p1_cells : p2_cells) : absent_cells;
            path += "M" + svg_number(cell_left(h) + 0.5) + ' ' + svg_number(placed[m] - cell_height / 2) + "h" +
                    svg_number(cell_width - 1) + "v" + svg_number(cell_height) + "h-" + svg_number(cell_width - 1) + "z";
        }
        if (named) svg_text(doc, names_x, placed[m] + name_size * 0.35, map.names[m], {.size = name_size});
    }
    if (!leaders.empty()) svg_path(doc, leaders, {.stroke = "#8F8F8F", .stroke_width = std::min(0.4, row * 0.2)});
    if (!absent_cells.empty()) svg_path(doc, absent_cells, {.fill = absent_colour, .crisp = !named});
    if (!p1_cells.empty()) svg_path(doc, p1_cells, {.fill = p1_colour, .crisp = !named});
    if (!p2_cells.empty()) svg_path(doc, p2_cells, {.fill = p2_colour, .crisp = !named});

    // QTL: the support interval as a bar, the position as a triangle pointing at the group, the
    // label along the bar
    for (std::size_t q = 0; q < qtls.size(); ++q) {
        const map_qtl& s = qtls[q];
        const double x = qtl_x + qtl_pitch * static_cast<double>(q);
        const double a = axis_point(y_axis, s.from), b = axis_point(y_axis, s.to);
        svg_group_begin(doc, s.description);
        svg_rect(doc, x, a, 5, std::max(b - a, 1.0), {.fill = qtl_colour, .fill_opacity = 0.45, .stroke = qtl_colour, .stroke_width = 0.6});
        const double y = axis_point(y_axis, s.position);
        const double px[3] = {x + 6, x + 11, x + 6}, ty[3] = {y - 3.5, y, y + 3.5};
        svg_polyline(doc, px, ty, {.fill = qtl_colour}, true);
        // along the bar, centred on it but kept inside the map's height
        const double half = svg_text_width(s.label, 7.5) / 2;
        const double centre = std::clamp((a + b) / 2, top + half, top + map_height - half);
        svg_text(doc, x + 19, centre, s.label, {.size = 7.5, .anchor = "middle", .fill = qtl_colour, .rotate = -90});
        svg_group_end(doc);
    }

    // legend
    double lx = 12.0;
    const svg_font legend{.size = 8};
    for (const auto& k : keys) {
        svg_rect(doc, lx, legend_y - 7, cell_width - 1, 6, {.fill = k.colour});
        svg_text(doc, lx + cell_width + 3, legend_y - 2, k.text, legend);
        lx += cell_width + 3 + svg_text_width(k.text, 8) * 1.12 + 16;
    }
    if (!qtls.empty()) {
        svg_rect(doc, 12, legend_y + 6, 5, 9, {.fill = qtl_colour, .fill_opacity = 0.45, .stroke = qtl_colour, .stroke_width = 0.6});
        svg_text(doc, 25, legend_y + 13, "QTL: support interval, triangle at its position, labelled with its trait", legend);
    }

    std::string description = "Linkage map " + map.stem + " with " + std::to_string(n) +
                              " markers; per marker the phase on the homologues 1-4 of P1 and 5-8 of P2";
    for (const map_qtl& q : qtls) description += "; QTL " + q.label + " at " + fixed_text(q.position, 1) + " cM";
    return {svg_finish(doc, title, description), doc.width};
}
