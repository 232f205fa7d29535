// The homologue effects of each QTL of one trait: a panel per QTL, the eight effects as bars from
// zero (P1's homologues 1-4, P2's 5-8) with a whisker of one standard error either side, on one
// effect scale shared by the panels so that QTL compare at a glance.
#include <algorithm>
#include <cmath>

#include "colour_scales.h"
#include "plain_text.h"
#include "plot_axes.h"
#include "report_figures.h"

namespace {

constexpr double left_margin = 56.0;
constexpr double plot_height = 150.0;
constexpr double bar_pitch = 15.0;
constexpr double parent_gap = 8.0;
constexpr double panel_gap = 26.0;
constexpr double top = 62.0;

}  // namespace

drawn_figure draw_qtl_effects(const std::string& trait, std::span<const effect_panel> panels) {
    // Eight bars plus the gap between the parents: 8 × 15 + 8 = 128 points.
    const double panel_width = 8 * bar_pitch + parent_gap;
    // With three panels: 56 + 3 × (128 + 26) + 10 = 528; a long panel label or the 360-point
    // minimum can widen it.
    double width = left_margin + static_cast<double>(panels.size()) * (panel_width + panel_gap) + 10.0;
    for (const effect_panel& p : panels) width = std::max(width, left_margin + svg_text_width(p.label, 8) + 20.0);
    width = std::max(width, 360.0);
    const double axis_bottom = top + plot_height;
    // The 44 points below the axis hold the homologue numbers, the panel labels and the
    // "Homologue" caption at height - 6.
    const double height = axis_bottom + 44.0;
    svg_document doc = svg_begin(width, height);

    // one scale: every effect with its whisker, and zero
    double lo = 0.0, hi = 0.0;
    // Starting lo and hi at 0 keeps zero on the scale; an effect that is not finite is left out,
    // and an error that is not finite counts as 0.
    for (const effect_panel& p : panels)
        for (int h = 0; h < 8; ++h) {
            if (!std::isfinite(p.effects[h])) continue;
            const double e = std::isfinite(p.errors[h]) ? p.errors[h] : 0.0;
            lo = std::min(lo, p.effects[h] - e), hi = std::max(hi, p.effects[h] + e);
        }
    // With no finite effect, or only zeros with no error, the scale becomes 0..1 so that
    // round_ticks has a span.
    if (hi - lo <= 0.0) hi = lo + 1.0;
    const tick_scale ticks = round_ticks(lo, hi, 5);
    // The axis runs from the first to the last tick, which cover lo..hi; the smallest value maps
    // to axis_bottom and the largest to top, so effects grow upward.
    const axis_map y_axis{ticks.ticks.front(), ticks.ticks.back(), axis_bottom, top};

    const std::string title = "Homologue effects of the QTL of " + trait;
    svg_text(doc, 12, 16, title, {.size = 10, .bold = true});
    svg_rect(doc, 12, 25, 9, 7, {.fill = palette_vermillion});
    svg_text(doc, 25, 32, "P1 homologues 1-4", {.size = 8});
    svg_rect(doc, 118, 25, 9, 7, {.fill = palette_blue});
    svg_text(doc, 131, 32, "P2 homologues 5-8", {.size = 8});
    svg_text(doc, 12, 45, "whiskers: \u00B1 1 standard error; NA: not estimable in the model", {.size = 8});
    draw_y_axis(doc, y_axis, left_margin - 6, ticks, "Effect (trait units)", 16);

    const double zero = axis_point(y_axis, 0.0);
    // The description collects each panel's label and its eight values (to three decimals, or NA)
    // as the figure's text alternative.
    std::string description = title;
    for (std::size_t q = 0; q < panels.size(); ++q) {
        const effect_panel& p = panels[q];
        // Each panel's left edge is offset by a whole panel plus the gap between panels.
        const double x0 = left_margin + static_cast<double>(q) * (panel_width + panel_gap);
        svg_group_begin(doc, p.label);
        svg_line(doc, x0 - 2, zero, x0 + panel_width + 2, zero, {.stroke = "#000000", .stroke_width = 0.7});
        description += "; " + p.label + ":";
        for (int h = 0; h < 8; ++h) {
            // P2's bars sit after an extra 8-point gap: h = 5 gives x0 + 5 × 15 + 8 = x0 + 83.
            const double x = x0 + h * bar_pitch + (h >= 4 ? parent_gap : 0.0);
            svg_text(doc, x + bar_pitch / 2 - 1, axis_bottom + 11, std::to_string(h + 1), {.size = 7.5, .anchor = "middle"});
            if (!std::isfinite(p.effects[h])) {
                svg_text(doc, x + bar_pitch / 2 - 1, zero - 3, "NA", {.size = 6.5, .anchor = "middle", .fill = "#6F6F6F"});
                description += " h" + std::to_string(h + 1) + " NA";
                continue;
            }
            const double y = axis_point(y_axis, p.effects[h]);
            // Each bar starts at whichever of y and zero is higher, so negative effects hang down
            // from the zero line; the 0.6-point minimum keeps an effect of zero visible.
            svg_rect(doc, x + 1.5, std::min(y, zero), bar_pitch - 5, std::max(std::fabs(y - zero), 0.6),
                     {.fill = h < 4 ? palette_vermillion : palette_blue, .fill_opacity = 0.85});
            // A whisker is drawn only for a finite error above 0: a vertical line from effect -
            // error to effect + error with a 5-point cap at each end.
            if (std::isfinite(p.errors[h]) && p.errors[h] > 0.0) {
                const double a = axis_point(y_axis, p.effects[h] - p.errors[h]), b = axis_point(y_axis, p.effects[h] + p.errors[h]);
                const double c = x + bar_pitch / 2 - 1;
                svg_path(doc, "M" + svg_number(c) + ' ' + svg_number(a) + "V" + svg_number(b) + "M" + svg_number(c - 2.5) + ' ' +
                                  svg_number(a) + "h5M" + svg_number(c - 2.5) + ' ' + svg_number(b) + "h5",
                         {.stroke = "#000000", .stroke_width = 0.8});
            }
            description += " h" + std::to_string(h + 1) + " " + fixed_text(p.effects[h], 3);
        }
        svg_text(doc, x0 + panel_width / 2, axis_bottom + 24, p.label, {.size = 8, .anchor = "middle"});
        svg_group_end(doc);
    }
    svg_text(doc, left_margin, height - 6, "Homologue", {.size = title_font_size});
    // The document is returned with its text alternative and its width.
    return {svg_finish(doc, title, description), doc.width};
}
