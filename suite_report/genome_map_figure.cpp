// Every linkage group side by side on one position scale: each group a bar with a tick at every
// marker, its QTL beside it as support intervals with a triangle at the position, each labelled
// with its trait (QTL whose bars and labels would overlap take columns of their own).
#include <algorithm>
#include <cmath>

#include "colour_scales.h"
#include "plain_text.h"
#include "plot_axes.h"
#include "report_figures.h"

namespace {

// The y axis is drawn at this x; the first group's bar starts 10 units to its right.
constexpr double left_margin = 56.0;
constexpr double top = 44.0;
constexpr double plot_height = 420.0;
constexpr double bar_width = 9.0;
// Horizontal step between a group's QTL columns; each column a group needs adds this much to the
// group's width.
constexpr double qtl_pitch = 19.0;
constexpr double group_gap = 18.0;
constexpr double label_size = 7.5;
// Used for the legend swatch as well as every QTL bar and triangle, so the legend matches the
// drawing.
constexpr const char* qtl_colour = palette_green;

}  // namespace

drawn_figure draw_genome_map(std::span<const genome_map_group> groups, const std::string& title) {
    // Starts at 1.0 so that groups with no positions, or all at 0, still get a non-empty scale;
    // support ends (q.to) count too, so an interval reaching past the last marker stays on the
    // plot.
    double hi = 1.0;
    for (const genome_map_group& g : groups) {
        for (const double x : g.positions) hi = std::max(hi, x);
        for (const map_qtl& q : g.qtls) hi = std::max(hi, q.to);
    }
    const tick_scale ticks = round_ticks(0.0, hi, 6);
    // Runs from 0 to the last round tick, top to bottom, so positions grow downward.
    const axis_map y_axis{0.0, ticks.ticks.back(), top, top + plot_height};

    // columns of each group's QTL: a QTL takes the first column where its bar and label (turned
    // along the bar) stay clear of those already there
    std::vector<std::vector<int>> column(groups.size());
    // Number of QTL columns each group needs; it sets the group's width below.
    std::vector<int> columns(groups.size(), 0);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::vector<double> ends;   // lowest point taken in each column so far
        std::vector<std::size_t> order(groups[g].qtls.size());
        for (std::size_t q = 0; q < order.size(); ++q) order[q] = q;
        // Vertical span a QTL takes in drawing units: its interval joined with its label, which is
        // turned along the bar and centred on the interval. For an interval at 100 to 110 with a
        // label 30 wide: the midpoint is 105 and half is 15, so the span is 90 to 120.
        auto extent = [&](const map_qtl& q) {
            const double a = axis_point(y_axis, q.from), b = axis_point(y_axis, q.to);
            const double half = svg_text_width(q.label, label_size) / 2;
            return std::pair{std::min(a, (a + b) / 2 - half), std::max(b, (a + b) / 2 + half)};
        };
        // Sorting by the top of each span makes the loop below a greedy packing: each QTL goes
        // into the first column whose lowest point is at least 3 units above its top.
        std::sort(order.begin(), order.end(),
                  [&](std::size_t u, std::size_t v) { return extent(groups[g].qtls[u]).first < extent(groups[g].qtls[v]).first; });
        column[g].assign(order.size(), 0);
        for (const std::size_t q : order) {
            const auto [from, to] = extent(groups[g].qtls[q]);
            std::size_t c = 0;
            while (c < ends.size() && ends[c] + 3 > from) ++c;
            // No column had room, so a new one is opened.
            if (c == ends.size()) ends.push_back(0.0);
            // A QTL only enters a column whose end lies above its start, so the new end is lower
            // and ends[c] only grows.
            ends[c] = to;
            // Indexed by the QTL's own position in the group, not its sorted position, so the
            // drawing loop can look it up by q.
            column[g][q] = static_cast<int>(c);
        }
        columns[g] = static_cast<int>(ends.size());
    }
    std::vector<double> group_x;
    double x = left_margin + 10.0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The group's 8-point label sits under its bar, so each slot is at least the label's width
        // plus 4.
        const double label_room = svg_text_width(groups[g].label, 8) + 4;
        group_x.push_back(x);
        // Example: a 9-wide bar with 2 columns needs 9 + 4 + 2·19 = 51; with a 24-wide label the
        // slot is 51 + 18 = 69.
        x += std::max(bar_width + 4.0 + qtl_pitch * columns[g], label_room) + group_gap;
    }
    const std::string legend = "QTL: support interval, triangle at its position, labelled with its trait; ticks on the groups: markers";
    // Wide enough for all groups, at least 320, and wide enough for the legend line (with 12%
    // slack on its estimated width).
    const double width = std::max({x + 10.0, 320.0, 34.0 + svg_text_width(legend, 8) * 1.12});
    const double height = top + plot_height + 40.0;
    svg_document doc = svg_begin(width, height);

    svg_text(doc, 12, 16, title, {.size = 10, .bold = true});
    svg_rect(doc, 12, 25, 5, 8, {.fill = qtl_colour, .fill_opacity = 0.45, .stroke = qtl_colour, .stroke_width = 0.6});
    svg_text(doc, 22, 32, legend, {.size = 8});
    draw_y_axis(doc, y_axis, left_margin, ticks, "Position (cM)", 16);

    std::string description = title;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const genome_map_group& group = groups[g];
        const double gx = group_x[g];
        double length = 0.0;
        // The bar runs from 0 to the furthest marker; QTL intervals past that end hang beyond the
        // bar.
        for (const double p : group.positions) length = std::max(length, p);
        svg_group_begin(doc, group.label + ": " + std::to_string(group.positions.size()) + " markers, " + fixed_text(length, 1) + " cM");
        // The bar reaches 1 unit beyond both ends so that ticks at 0 and at the last marker lie
        // inside its outline.
        svg_rect(doc, gx, axis_point(y_axis, 0.0) - 1, bar_width, axis_point(y_axis, length) - axis_point(y_axis, 0.0) + 2,
                 {.fill = "#EDEDED", .stroke = "#6F6F6F", .stroke_width = 0.6});
        std::string path;
        // All marker ticks of a group go into one path, each a horizontal stroke across the bar; a
        // group with no markers draws none.
        for (const double p : group.positions)
            path += "M" + svg_number(gx) + ' ' + svg_number(axis_point(y_axis, p)) + "h" + svg_number(bar_width);
        if (!path.empty()) svg_path(doc, path, {.stroke = "#000000", .stroke_width = 0.35});
        svg_text(doc, gx + bar_width / 2, top + plot_height + 16, group.label, {.size = 8, .anchor = "middle", .bold = true});
        svg_group_end(doc);
        description += "; " + group.label + " (" + std::to_string(group.positions.size()) + " markers)";
        for (std::size_t q = 0; q < group.qtls.size(); ++q) {
            const map_qtl& s = group.qtls[q];
            const double qx = gx + bar_width + 4.0 + qtl_pitch * column[g][q];
            const double a = axis_point(y_axis, s.from), b = axis_point(y_axis, s.to);
            svg_group_begin(doc, s.description);
            // Kept at least 1 unit tall so a zero-length interval still shows.
            svg_rect(doc, qx, a, 5, std::max(b - a, 1.0), {.fill = qtl_colour, .fill_opacity = 0.45, .stroke = qtl_colour, .stroke_width = 0.6});
            const double y = axis_point(y_axis, s.position);
            // Triangle 4 wide and 6 tall whose tip touches the interval's left edge at the QTL's
            // position.
            const double px[3] = {qx - 4, qx, qx - 4}, py[3] = {y - 3, y, y + 3};
            svg_polyline(doc, px, py, {.fill = qtl_colour}, true);
            svg_text(doc, qx + 13, (a + b) / 2, s.label, {.size = label_size, .anchor = "middle", .fill = "#1A5E45", .rotate = -90});
            svg_group_end(doc);
            description += ", QTL " + s.label + " at " + fixed_text(s.position, 1) + " cM";
        }
    }
    return {svg_finish(doc, title, description), doc.width};
}
