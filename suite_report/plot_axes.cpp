// Axis lines, round-number ticks and their labels.
#include "plot_axes.h"

#include <algorithm>
#include <cmath>

// The map is linear. With lo 0, hi 10, at 200 and to 50, the value 4 maps to 200 + 0.4 × (-150) =
// 140. When lo equals hi, every value maps to at.
double axis_point(const axis_map& axis, double value) {
    const double span = axis.hi - axis.lo;
    if (span == 0.0) return axis.at;
    return axis.at + (value - axis.lo) / span * (axis.to - axis.at);
}

namespace {

// Works for either order of lo and hi. The slack is 1e-9 of the span (with the span taken as at
// least 1), so a tick that is off by a rounding error at an end is still drawn.
bool inside(const axis_map& axis, double v) {
    const double lo = std::min(axis.lo, axis.hi), hi = std::max(axis.lo, axis.hi);
    const double slack = 1e-9 * std::max(1.0, hi - lo);
    return v >= lo - slack && v <= hi + slack;
}

const svg_style axis_line{.stroke = "#000000", .stroke_width = 0.8};

}  // namespace

// Ticks outside lo..hi are skipped. Each label sits below its 4-point tick, with its baseline one
// point past the font height.
void draw_x_axis(svg_document& doc, const axis_map& axis, double y, const tick_scale& ticks, std::string_view title) {
    svg_line(doc, axis.at, y, axis.to, y, axis_line);
    for (const double t : ticks.ticks) {
        if (!inside(axis, t)) continue;
        const double x = axis_point(axis, t);
        svg_line(doc, x, y, x, y + 4, axis_line);
        svg_text(doc, x, y + 4 + tick_font_size + 1, tick_label(t, ticks.step), {.size = tick_font_size, .anchor = "middle"});
    }
    if (!title.empty())
        svg_text(doc, (axis.at + axis.to) / 2, y + 4 + tick_font_size + 3 + title_font_size + 2, title,
                 {.size = title_font_size, .anchor = "middle"});
}

// Labels end 6 points left of the axis and are lowered by 0.35 of the font size, so that they
// centre on their ticks.
void draw_y_axis(svg_document& doc, const axis_map& axis, double x, const tick_scale& ticks, std::string_view title,
                 double title_x) {
    svg_line(doc, x, axis.at, x, axis.to, axis_line);
    for (const double t : ticks.ticks) {
        if (!inside(axis, t)) continue;
        const double y = axis_point(axis, t);
        svg_line(doc, x - 4, y, x, y, axis_line);
        svg_text(doc, x - 6, y + tick_font_size * 0.35, tick_label(t, ticks.step), {.size = tick_font_size, .anchor = "end"});
    }
    if (!title.empty())
        svg_text(doc, title_x, (axis.at + axis.to) / 2, title, {.size = title_font_size, .anchor = "middle", .rotate = -90});
}

// Only ys is checked for finite values. Each run between gaps is drawn as one polyline, and a run
// of a single point is dropped.
void draw_curve(svg_document& doc, const axis_map& x_axis, const axis_map& y_axis, const std::vector<double>& xs,
                const std::vector<double>& ys, const svg_style& style) {
    std::vector<double> px, py;
    auto flush = [&] {
        if (px.size() >= 2) svg_polyline(doc, px, py, style);
        px.clear();
        py.clear();
    };
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        if (!std::isfinite(ys[i])) {
            flush();
            continue;
        }
        px.push_back(axis_point(x_axis, xs[i]));
        py.push_back(axis_point(y_axis, ys[i]));
    }
    flush();
}
