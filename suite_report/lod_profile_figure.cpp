// LOD profile of one trait: the curve along each linkage group (groups side by side), marker
// positions as ticks, the 95% permutation threshold as a dashed line and the 1.5-LOD support
// interval around the best position shaded (where the best LOD lies above the threshold, or there
// is none: around a peak not above it the interval would only say that nothing stands out).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "colour_scales.h"
#include "plain_text.h"
#include "plot_axes.h"
#include "qtl_significance.h"
#include "report_figures.h"

namespace {

// The width is fixed; every panel shares what is left after the two margins and the gaps between
// panels, in proportion to the length of its group.
constexpr double figure_width = 520.0;
constexpr double plot_height = 200.0;
constexpr double left_margin = 52.0;
constexpr double right_margin = 14.0;
constexpr double top = 48.0;            // title and legend above
constexpr double panel_gap = 26.0;      // room for the last label of one group and the first of the next
constexpr double rug_height = 6.0;

// The legend row: short samples of each element with their meaning.
void draw_legend(svg_document& doc, double y, bool interval, bool threshold, int fewest, int most) {
    // Entries run left to right, and each one moves x past its 16-wide sample, a 4-unit space, its
    // text and a 14-unit space before the next.
    double x = left_margin;
    const svg_font font{.size = 8.0};
    svg_line(doc, x, y - 3, x + 16, y - 3, {.stroke = palette_blue, .stroke_width = 1.5});
    svg_text(doc, x + 20, y, "LOD", font);
    x += 20 + svg_text_width("LOD", 8) + 14;
    if (interval) {
        svg_rect(doc, x, y - 7, 16, 8, {.fill = palette_sky_blue, .fill_opacity = 0.3});
        svg_text(doc, x + 20, y, "1.5-LOD support interval", font);
        x += 20 + svg_text_width("1.5-LOD support interval", 8) + 14;
    }
    if (threshold) {
        // If every panel with a threshold used the same number of permutations, one number is
        // shown; otherwise a range is shown, so counts of 1000 and 200 give "200-1000".
        const std::string count = fewest == most ? std::to_string(most) : std::to_string(fewest) + "-" + std::to_string(most);
        const std::string text = "95% permutation threshold (" + count + " permutations)";
        svg_line(doc, x, y - 3, x + 16, y - 3, {.stroke = palette_vermillion, .stroke_width = 1.2, .dash = "4 2"});
        svg_text(doc, x + 20, y, text, font);
        x += 20 + svg_text_width(text, 8) + 14;
    }
    // The marker sample is a short vertical tick like the rug drawn along each panel's axis.
    svg_line(doc, x + 8, y + 1, x + 8, y - 6, {.stroke = "#000000", .stroke_width = 0.8});
    svg_text(doc, x + 14, y, "marker", font);
}

// An interval is shaded only if one was found and the significance verdict for its peak LOD
// against this panel's threshold is anything but not_significant.
bool shaded(const profile_panel& p, const support_interval& s) {
    return s.found && significance(s.peak_lod, p.threshold) != qtl_verdict::not_significant;
}

}  // namespace

// All panels share one y scale and one height. Each panel's width is proportional to the span of
// positions and markers in its group, so centimorgans have the same scale in every panel.
drawn_figure draw_lod_profile(const profile_figure& figure) {
    const std::size_t panels = figure.panels.size();
    const bool several = panels > 1;
    // With several panels, the bottom margin also holds each group's label under its axis and the
    // shared axis title below those.
    const double bottom = several ? 52.0 : 40.0;
    const double height = top + plot_height + bottom;
    svg_document doc = svg_begin(figure_width, height);

    // y scale shared by the panels: 0 to the highest LOD or threshold (below 0 only for LODs clearly
    // negative, not for the rounding noise of a flat profile)
    double lod_lo = 0.0, lod_hi = 0.0;
    bool any_threshold = false;
    int fewest = 0, most = 0;
    std::vector<double> lengths;
    for (const profile_panel& p : figure.panels) {
        for (const double v : p.lods)
            if (std::isfinite(v)) lod_lo = std::min(lod_lo, v), lod_hi = std::max(lod_hi, v);
        if (std::isfinite(p.threshold)) {
            lod_hi = std::max(lod_hi, p.threshold);
            // fewest takes the first thresholded panel's count and then the minimum; most starts
            // at 0, so max alone is enough. Counts 1000 then 200 give fewest 200 and most 1000.
            fewest = any_threshold ? std::min(fewest, p.permutations) : p.permutations;
            most = std::max(most, p.permutations);
            any_threshold = true;
        }
        // Starting at +inf and -inf means a panel with no positions and no markers keeps a
        // non-finite lo, and its length falls back to 1.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const double x : p.positions) lo = std::min(lo, x), hi = std::max(hi, x);
        for (const double x : p.marker_positions) lo = std::min(lo, x), hi = std::max(hi, x);
        // The floor of 1 cM gives a single-position group some width and keeps total_length above
        // zero.
        lengths.push_back(std::isfinite(lo) ? std::max(hi - lo, 1.0) : 1.0);
    }
    // Dips down to -0.5 are treated as noise. A minimum of -0.3 becomes 0, while -0.8 stays and
    // extends the axis below zero.
    if (lod_lo > -0.5) lod_lo = 0.0;
    // The 6% headroom leaves room above the peak for its label. The axis then runs between the
    // first and last rounded ticks, not the data extremes.
    const tick_scale y_ticks = round_ticks(lod_lo, lod_hi * 1.06, 5);
    // The low value maps to the bottom pixel, top + plot_height, because SVG y grows downward.
    const axis_map y_axis{y_ticks.ticks.front(), y_ticks.ticks.back(), top + plot_height, top};
    const double axis_y = top + plot_height;

    std::string title = "LOD profile of " + figure.trait_name;
    if (panels == 1) title += " along " + figure.panels[0].group_label;
    svg_text(doc, left_margin, 16, title, {.size = 10, .bold = true});
    bool any_interval = false;
    // Intervals are computed here only to decide the legend entry; each panel recomputes its own
    // when it is drawn.
    for (const profile_panel& p : figure.panels) any_interval = any_interval || shaded(p, lod_support_interval(p.positions, p.lods, support_lod_drop));
    draw_legend(doc, 32, any_interval, any_threshold, fewest, most);
    draw_y_axis(doc, y_axis, left_margin, y_ticks, "LOD", 14);

    double total_length = 0.0;
    for (const double l : lengths) total_length += l;
    // With three panels, room = 520 - 52 - 14 - 2×26 = 402.
    const double room = figure_width - left_margin - right_margin - panel_gap * static_cast<double>(panels - 1);
    double x0 = left_margin;
    for (std::size_t k = 0; k < panels; ++k) {
        const profile_panel& p = figure.panels[k];
        // For example, with two groups of 100 and 50 cM, room is 428, so the panels are about
        // 285.3 and 142.7 wide.
        const double width = room * lengths[k] / total_length;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const double x : p.positions) lo = std::min(lo, x), hi = std::max(hi, x);
        for (const double x : p.marker_positions) lo = std::min(lo, x), hi = std::max(hi, x);
        // These are the same bounds as for the length, but a panel without data maps 0..1, and a
        // span under 1 cM is widened to 1.
        if (!std::isfinite(lo)) lo = 0.0, hi = 1.0;
        if (hi - lo < 1.0) hi = lo + 1.0;
        const axis_map x_axis{lo, hi, x0, x0 + width};
        svg_group_begin(doc, p.group_label);

        // support interval, shaded under everything else
        const support_interval s = lod_support_interval(p.positions, p.lods, support_lod_drop);
        if (shaded(p, s)) {
            const double a = axis_point(x_axis, s.from), b = axis_point(x_axis, s.to);
            // The minimum width of 0.5 keeps an interval whose ends coincide visible.
            svg_rect(doc, a, top, std::max(b - a, 0.5), plot_height, {.fill = palette_sky_blue, .fill_opacity = 0.3});
        }
        // threshold
        if (std::isfinite(p.threshold)) {
            const double y = axis_point(y_axis, p.threshold);
            svg_line(doc, x0, y, x0 + width, y, {.stroke = palette_vermillion, .stroke_width = 1.2, .dash = "4 2"});
            // The threshold value sits right-aligned at the panel's end, just above its line.
            svg_text(doc, x0 + width - 2, y - 3, "95%: " + fixed_text(p.threshold, 2),
                     {.size = 8, .anchor = "end", .fill = palette_vermillion});
        }
        // marker ticks along the position axis
        std::string rug;
        for (const double m : p.marker_positions) {
            const double x = axis_point(x_axis, m);
            // Each marker adds one subpath, a move to the axis and then a vertical stroke up by
            // rug_height, so all ticks go out as a single path.
            rug += "M" + svg_number(x) + ' ' + svg_number(axis_y) + "v-" + svg_number(rug_height);
        }
        if (!rug.empty()) svg_path(doc, rug, {.stroke = "#000000", .stroke_width = 0.6});
        // the curve, broken where the file holds no number
        draw_curve(doc, x_axis, y_axis, p.positions, p.lods, {.stroke = palette_blue, .stroke_width = 1.5});
        // the best position, named above the peak
        if (s.found) {
            const std::string label = fixed_text(s.peak_position, 1) + " cM, LOD " + fixed_text(s.peak_lod, 2);
            const double half = svg_text_width(label, 8) / 2;
            // The label is centred over the peak but shifted so that it stays within the panel's
            // width.
            const double x = std::clamp(axis_point(x_axis, s.peak_position), x0 + half, x0 + width - half);
            svg_text(doc, x, axis_point(y_axis, s.peak_lod) - 5, label, {.size = 8, .anchor = "middle"});
        }

        // The x axis gets about one tick per 55 pixels of panel width, and never fewer than 2.
        const tick_scale x_ticks = round_ticks(lo, hi, std::max(2, static_cast<int>(width / 55)));
        // With several panels the per-panel axis title is left blank; one shared title is written
        // under all of them.
        draw_x_axis(doc, x_axis, axis_y, x_ticks, several ? "" : "Position (cM)");
        if (several)
            svg_text(doc, x0 + width / 2, axis_y + 4 + 8 + 13, p.group_label, {.size = 8, .anchor = "middle", .italic = true});
        svg_group_end(doc);
        x0 += width + panel_gap;
    }
    if (several)
        svg_text(doc, left_margin + room / 2 + panel_gap * static_cast<double>(panels - 1) / 2, height - 8,
                 "Position (cM) within each linkage group", {.size = title_font_size, .anchor = "middle"});

    // The text description lists every group's peak and interval, including the ones left unshaded
    // in the figure.
    std::string description = "LOD score of trait " + figure.trait_name + " at every position";
    for (const profile_panel& p : figure.panels) {
        const support_interval s = lod_support_interval(p.positions, p.lods, support_lod_drop);
        description += "; " + p.group_label + ": ";
        description += s.found ? "highest LOD " + fixed_text(s.peak_lod, 2) + " at " + fixed_text(s.peak_position, 1) +
                                     " cM, 1.5-LOD support interval " + fixed_text(s.from, 1) + "-" + fixed_text(s.to, 1) + " cM"
                               : "no LOD";
        if (std::isfinite(p.threshold)) description += ", 95% permutation threshold " + fixed_text(p.threshold, 2);
    }
    return {svg_finish(doc, title, description), doc.width};
}
