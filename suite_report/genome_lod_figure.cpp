// The genome-wide LOD figure of one trait: every group's profile side by side on one position
// axis (each group as wide as it is long), the 90/95/99% genome-wide thresholds across all of
// them, and each QTL (or peak) above the plot as its support interval with a triangle at its
// position, shaded in the plot as well.
#include <algorithm>
#include <cmath>
#include <limits>

#include "colour_scales.h"
#include "label_placement.h"
#include "plain_text.h"
#include "plot_axes.h"
#include "report_figures.h"

namespace {

// Figure size and spacing, in SVG units.
constexpr double figure_width = 760.0;
constexpr double left_margin = 52.0;
constexpr double right_margin = 62.0;   // threshold labels
constexpr double plot_height = 210.0;
constexpr double panel_gap = 8.0;
// Height of one row of marks above the plot.
constexpr double mark_row = 12.0;
constexpr const char* curve_colour = palette_blue;
constexpr const char* mark_colour = palette_green;

// The three thresholds: colour, dash and width, strongest last.
struct threshold_look {
    // Text used both in the threshold labels and in the description.
    const char* level;
    const char* colour;
    const char* dash;
    double width;
};
// Entry k styles figure.thresholds[k]: 0 is 90%, 1 is 95%, 2 is 99%.
constexpr threshold_look threshold_looks[3] = {
    {"90%", palette_orange, "1.5 2", 1.0}, {"95%", palette_vermillion, "5 2", 1.3}, {"99%", "#7A2E00", "8 2 2 2", 1.0}};

struct span_cm {
    double lo, hi;
};

// The span covers both the LOD positions and the marker positions. An empty panel becomes 0..1,
// and a span under 1 cM is widened to 1 cM, so a lone position at 12 gives 12..13 and every panel
// has a positive width.
span_cm span_of(const genome_panel& p) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const double x : p.positions) lo = std::min(lo, x), hi = std::max(hi, x);
    for (const double x : p.marker_positions) lo = std::min(lo, x), hi = std::max(hi, x);
    if (!std::isfinite(lo)) lo = 0.0, hi = 1.0;
    if (hi - lo < 1.0) hi = lo + 1.0;
    return {lo, hi};
}

}  // namespace

drawn_figure draw_genome_lod(const genome_figure& figure) {
    const std::size_t panels = figure.panels.size();
    std::vector<span_cm> spans;
    double total_cm = 0.0;
    for (const genome_panel& p : figure.panels) {
        spans.push_back(span_of(p));
        total_cm += spans.back().hi - spans.back().lo;
    }
    // Width left for the panels after both margins and one gap between each neighbouring pair;
    // three panels give two gaps of 8.
    const double room = figure_width - left_margin - right_margin - panel_gap * static_cast<double>(panels > 0 ? panels - 1 : 0);
    // One scale serves all panels, so each panel is as wide as it is long; 590 units of room over
    // 295 cM gives 2 per cM. With no panels, total_cm is 0 and the scale falls back to 1.
    const double per_cm = total_cm > 0.0 ? room / total_cm : 1.0;
    std::vector<axis_map> x_axes;
    double x0 = left_margin;
    for (const span_cm& s : spans) {
        const double w = (s.hi - s.lo) * per_cm;
        // Maps cM lo..hi of this group to x0..x0 + w; the next group starts after a gap.
        x_axes.push_back(axis_map{s.lo, s.hi, x0, x0 + w});
        x0 += w + panel_gap;
    }

    // the marks' rows above the plot: each mark takes the first row where its bar and label fit
    struct placed_mark {
        // Points into figure.panels, so it stays valid only while figure does.
        const map_qtl* mark;
        // a and b are the x of the interval ends; x is the triangle's position.
        double a, b, x;
        int row;
    };
    std::vector<placed_mark> marks;
    for (std::size_t k = 0; k < panels; ++k)
        for (const map_qtl& m : figure.panels[k].marks)
            marks.push_back(placed_mark{&m, axis_point(x_axes[k], m.from), axis_point(x_axes[k], m.to), axis_point(x_axes[k], m.position), 0});
    // Sorting by left end lets a greedy first-fit place the marks row by row.
    std::sort(marks.begin(), marks.end(), [](const placed_mark& u, const placed_mark& v) { return u.a < v.a; });
    std::vector<double> row_end;
    for (placed_mark& m : marks) {
        // The extent covers the triangle (4 either side) and the label drawn 3 after the bar at
        // size 7.5. A row fits when its last end plus 4 is at or before start; if no row fits, a
        // new one is added.
        const double start = std::min(m.a, m.x - 4), end = std::max(m.b, m.x + 4) + 3 + svg_text_width(m.mark->label, 7.5);
        std::size_t r = 0;
        while (r < row_end.size() && row_end[r] + 4 > start) ++r;
        if (r == row_end.size()) row_end.push_back(0.0);
        row_end[r] = end;
        m.row = static_cast<int>(r);
    }
    const double marks_top = 48.0;
    // Each extra row of marks pushes the plot down by mark_row, so the figure grows taller.
    const double top = marks_top + mark_row * static_cast<double>(row_end.size()) + 6.0;
    const double axis_y = top + plot_height;
    const double height = axis_y + 48.0;
    svg_document doc = svg_begin(figure_width, height);

    // LOD scale: 0 to the highest LOD or threshold
    double lod_hi = 0.0;
    // Non-finite LODs and thresholds are left out of the scale.
    for (const genome_panel& p : figure.panels)
        for (const double v : p.lods)
            if (std::isfinite(v)) lod_hi = std::max(lod_hi, v);
    for (const double t : figure.thresholds)
        if (std::isfinite(t)) lod_hi = std::max(lod_hi, t);
    // The upper end is 6% above the highest value and at least 1, so an all-zero profile still
    // gets a scale. LOD 0 sits at axis_y and the top tick at top, since SVG y grows downward.
    const tick_scale y_ticks = round_ticks(0.0, std::max(lod_hi * 1.06, 1.0), 5);
    const axis_map y_axis{y_ticks.ticks.front(), y_ticks.ticks.back(), axis_y, top};

    const std::string title = "Genome-wide LOD of " + figure.trait;
    svg_text(doc, left_margin, 16, title, {.size = 10, .bold = true});
    // legend: the curve and thresholds on one line, the marks on the next
    {
        double x = left_margin;
        const svg_font font{.size = 8};
        svg_line(doc, x, 26, x + 16, 26, {.stroke = curve_colour, .stroke_width = 1.4});
        svg_text(doc, x + 20, 29, "LOD (one-QTL scan)", font);
        x += 20 + svg_text_width("LOD (one-QTL scan)", 8) * 1.12 + 18;
        // Only the 95% threshold is checked before the threshold legend is drawn.
        if (std::isfinite(figure.thresholds[1])) {
            const std::string text = "genome-wide thresholds 90/95/99% (" + figure.permutations + " permutations)";
            for (int k = 0; k < 3; ++k)
                svg_line(doc, x, 23 + 3 * k, x + 16, 23 + 3 * k,
                         {.stroke = threshold_looks[k].colour, .stroke_width = threshold_looks[k].width, .dash = threshold_looks[k].dash});
            svg_text(doc, x + 20, 29, text, font);
        }
        // The marks legend is drawn only when the marks have a stated meaning and at least one
        // exists.
        if (!figure.marks_meaning.empty() && !marks.empty()) {
            svg_rect(doc, left_margin, 36, 16, 4, {.fill = mark_colour, .fill_opacity = 0.6});
            svg_text(doc, left_margin + 20, 41, figure.marks_meaning + ": support interval, triangle at its position", font);
        }
    }

    draw_y_axis(doc, y_axis, left_margin - 4, y_ticks, "LOD", 16);
    // ticks along each group every `step` cM, where they stand at least 14 points apart
    double step = 10.0;
    while (step * per_cm < 14.0) step *= step == 10.0 || step == 100.0 ? 2.5 : 2.0;   // 10, 25, 50, 100, 250, ...
    // For example, at 0.5 units per cM a 10 cM step is 5 units and 25 cM is 12.5, but 50 cM
    // reaches 25, so ticks fall every 50 cM. Every second group gets a grey background.
    for (std::size_t k = 0; k < panels; ++k) {
        const genome_panel& p = figure.panels[k];
        const axis_map& x_axis = x_axes[k];
        svg_group_begin(doc, p.label);
        if (k % 2 == 1) svg_rect(doc, x_axis.at, top, x_axis.to - x_axis.at, plot_height, {.fill = "#F3F3F3"});
        for (const map_qtl& m : p.marks) {
            const double a = axis_point(x_axis, m.from), b = axis_point(x_axis, m.to);
            // Intervals are shaded over the full plot height and are at least 0.8 wide, so a
            // zero-length interval still shows.
            svg_rect(doc, a, top, std::max(b - a, 0.8), plot_height, {.fill = mark_colour, .fill_opacity = 0.16});
        }
        draw_curve(doc, x_axis, y_axis, p.positions, p.lods, {.stroke = curve_colour, .stroke_width = 1.2});
        // the axis under the group, its ticks, marker positions just above it, the label below
        svg_line(doc, x_axis.at, axis_y, x_axis.to, axis_y, {.stroke = "#000000", .stroke_width = 0.8});
        std::string tick_path;
        // Ticks start at the first multiple of step at or above lo, so lo 3 with step 25 gives 25,
        // 50 and so on. The 1e-9 keeps a tick at hi despite rounding in the repeated additions.
        for (double t = std::ceil(x_axis.lo / step) * step; t <= x_axis.hi + 1e-9; t += step)
            tick_path += "M" + svg_number(axis_point(x_axis, t)) + ' ' + svg_number(axis_y) + "v3.5";
        if (!tick_path.empty()) svg_path(doc, tick_path, {.stroke = "#000000", .stroke_width = 0.7});
        std::string rug;
        for (const double m : p.marker_positions)
            rug += "M" + svg_number(axis_point(x_axis, m)) + ' ' + svg_number(axis_y) + "v-4";
        if (!rug.empty()) svg_path(doc, rug, {.stroke = "#000000", .stroke_width = 0.4});
        const double label_width = svg_text_width(p.label, 8);
        // A label wider than its group plus the gap is turned -45° and anchored at its end, nearer
        // the axis.
        const bool turn = label_width > x_axis.to - x_axis.at + panel_gap - 2;
        svg_text(doc, (x_axis.at + x_axis.to) / 2 + (turn ? 3 : 0), axis_y + (turn ? 8 : 14), p.label,
                 {.size = 8, .anchor = turn ? "end" : "middle", .rotate = turn ? -45.0 : 0.0});
        svg_group_end(doc);
    }
    svg_text(doc, left_margin + room / 2, height - 6,
             "Linkage groups side by side; ticks every " + tick_label(step, step) + " cM, short ticks at the markers",
             {.size = title_font_size, .anchor = "middle"});

    // thresholds across the whole genome, labelled at the right
    const double plot_end = x_axes.empty() ? left_margin + room : x_axes.back().to;
    std::vector<double> wanted;
    std::vector<int> levels;
    for (int k = 0; k < 3; ++k) {
        // A non-finite threshold gets no line, no label and no description entry.
        if (!std::isfinite(figure.thresholds[k])) continue;
        const double y = axis_point(y_axis, figure.thresholds[k]);
        svg_line(doc, left_margin, y, plot_end, y,
                 {.stroke = threshold_looks[k].colour, .stroke_width = threshold_looks[k].width, .dash = threshold_looks[k].dash});
        // Each label asks for a baseline 3 below its line; the results of spread_labels are read
        // in the order of levels.
        wanted.push_back(y + 3);
        levels.push_back(k);
    }
    const std::vector<double> placed = spread_labels(wanted, 9.0, top, axis_y);
    for (std::size_t j = 0; j < levels.size(); ++j)
        svg_text(doc, plot_end + 4, placed[j], std::string(threshold_looks[levels[j]].level) + " " + fixed_text(figure.thresholds[levels[j]], 2),
                 {.size = 7.5, .fill = threshold_looks[levels[j]].colour});

    // the marks above the plot
    for (const placed_mark& m : marks) {
        // Centre of the mark's row; the bar is 4 high around it and the triangle points down from
        // y - 5 to y + 1.
        const double y = marks_top + mark_row * m.row + mark_row / 2;
        svg_group_begin(doc, m.mark->description);
        svg_rect(doc, m.a, y - 2, std::max(m.b - m.a, 0.8), 4, {.fill = mark_colour, .fill_opacity = 0.6});
        const double px[3] = {m.x - 3.5, m.x + 3.5, m.x}, py[3] = {y - 5, y - 5, y + 1};
        svg_polyline(doc, px, py, {.fill = mark_colour}, true);
        // The label starts at the same x that was used to reserve room when the rows were packed.
        svg_text(doc, std::max(m.b, m.x + 4) + 3, y + 3, m.mark->label, {.size = 7.5, .fill = "#1A5E45"});
        svg_group_end(doc);
    }

    // The description lists the group count, each drawn threshold and each mark's own description.
    std::string description = title + " along " + std::to_string(panels) + " linkage groups";
    for (int k = 0; k < 3; ++k)
        if (std::isfinite(figure.thresholds[k]))
            description += std::string(k == 0 ? "; thresholds " : ", ") + threshold_looks[k].level + " " + fixed_text(figure.thresholds[k], 2);
    for (const placed_mark& m : marks) description += "; " + m.mark->description;
    return {svg_finish(doc, title, description), doc.width};
}
