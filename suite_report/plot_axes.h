// Axes of the figures: a linear map from data to points, and axis lines with ticks, labels and title.
#pragma once
#include <string_view>
#include <vector>

#include "plot_scales.h"
#include "svg_writer.h"

// Data lo..hi onto points at..to (to may be smaller than at, for an axis that grows upwards).
struct axis_map {
    double lo = 0.0, hi = 1.0;
    double at = 0.0, to = 1.0;
};
double axis_point(const axis_map& axis, double value);

inline constexpr double tick_font_size = 8.0;
inline constexpr double title_font_size = 9.0;

// A horizontal axis line at height y from axis.at to axis.to, ticks pointing down at the ticks
// inside lo..hi, labels under them, and the title centred below (none when empty).
void draw_x_axis(svg_document& doc, const axis_map& axis, double y, const tick_scale& ticks, std::string_view title);
// A vertical axis line at x, ticks pointing left with labels, the title turned along the axis at title_x.
void draw_y_axis(svg_document& doc, const axis_map& axis, double x, const tick_scale& ticks, std::string_view title,
                 double title_x);

// The curve through (xs[i], ys[i]) on the two axes, broken where ys holds no finite number (a
// position the file gives no value for); pairs beyond the shorter vector are left out.
void draw_curve(svg_document& doc, const axis_map& x_axis, const axis_map& y_axis, const std::vector<double>& xs,
                const std::vector<double>& ys, const svg_style& style);
