// Pairwise heatmap of a linkage group in map order: the recombination fraction of each pair above
// the diagonal, its LOD below, each with a colour key; strong linkage is light in both. Pairs whose
// LOD is below 1 are drawn neutral grey in both triangles: their recombination fraction says
// nothing, and a light cell would read as strong linkage.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "colour_scales.h"
#include "plain_text.h"
#include "plot_axes.h"
#include "report_figures.h"

namespace {

constexpr int colour_levels = 48;         // cells are drawn in this many shades per triangle
constexpr const char* missing_colour = "#D4D4D4";
constexpr const char* weak_colour = "#9C9C9C";   // LOD below weak_lod
constexpr double weak_lod = 1.0;
constexpr double key_width = 11.0;
constexpr double key_height = 150.0;

// One colour key: a gradient of `colour_levels` bands, light (strong linkage) at the top, ticks on
// its right, a title above; light_at_lo puts lo at the top.
void draw_key(svg_document& doc, double x, double y, const std::string& title, double lo, double hi, bool light_at_lo,
              bool hi_and_above = false) {
    for (int k = 0; k < colour_levels; ++k) {
        const double shade = 1.0 - (k + 0.5) / colour_levels;
        const double band = key_height / colour_levels;
        svg_rect(doc, x, y + k * band, key_width, band + 0.05, {.fill = sequential_colour(shade), .crisp = true});
    }
    svg_rect(doc, x, y, key_width, key_height, {.stroke = "#000000", .stroke_width = 0.5});
    const tick_scale ticks = round_ticks(lo, hi, 5);
    const axis_map axis{lo, hi, light_at_lo ? y : y + key_height, light_at_lo ? y + key_height : y};
    for (const double t : ticks.ticks) {
        if (t < lo - 1e-9 || t > hi + 1e-9) continue;
        const double ty = axis_point(axis, t);
        svg_line(doc, x + key_width, ty, x + key_width + 3, ty, {.stroke = "#000000", .stroke_width = 0.6});
        const bool top_label = hi_and_above && std::fabs(t - hi) < 1e-9 * std::max(1.0, hi);
        svg_text(doc, x + key_width + 5, ty + 2.8, (top_label ? "\u2265 " : "") + tick_label(t, ticks.step), {.size = 7.5});
    }
    svg_text(doc, x, y - 6, title, {.size = 8});
}

}  // namespace

drawn_figure draw_pair_heatmap(const linkage_map& map, const pair_matrix& pairs) {
    const int n = pairs.n;
    const double cell = std::clamp(440.0 / std::max(n, 1), 0.5, 14.0);
    const bool named = cell >= 6.0;
    const double name_size = std::min(7.5, cell * 0.95);
    double name_width = 0.0;
    if (named)
        for (const std::string& name : map.names) name_width = std::max(name_width, svg_text_width(name, name_size));
    const double side = cell * n;
    const double left = named ? name_width + 16.0 : 46.0;
    const double top = 44.0 + (named ? name_width + 6.0 : 24.0);
    const double key_x = left + side + 22.0;
    const std::string subtitle =
        std::to_string(n) + " markers in map order; recombination fraction above the diagonal, LOD below";
    const double width = std::max(key_x + 140.0, 24.0 + svg_text_width(subtitle, 8));
    const double height = std::max(top + side + (named ? 16.0 : 40.0), top + 2 * key_height + 98.0);
    svg_document doc = svg_begin(width, height);

    // LOD scale: up to a round number at or above 95% of the pairs' LODs, so that a few very tight
    // pairs do not leave every other pair in the darkest shades; higher LODs take the top shade
    std::vector<double> lods;
    for (int i = 0; i < n && !pairs.values.empty(); ++i)
        for (int j = 0; j < i; ++j) {
            const float v = pairs.values[static_cast<std::size_t>(i) * n + j];
            if (std::isfinite(v)) lods.push_back(v);
        }
    const double lod_max = lods.empty() ? 0.0 : *std::max_element(lods.begin(), lods.end());
    double lod_scale = lod_max;
    if (!lods.empty()) {
        const std::size_t k = (lods.size() * 95) / 100;
        std::nth_element(lods.begin(), lods.begin() + std::min(k, lods.size() - 1), lods.end());
        lod_scale = lods[std::min(k, lods.size() - 1)];
    }
    const tick_scale lod_ticks = round_ticks(0.0, std::max(lod_scale, 1.0), 5);
    const double lod_top = lod_ticks.ticks.back();
    const bool capped = lod_max > lod_top;

    // cells, grouped by shade into one path each (runs of equal shade along a row become one rectangle)
    std::map<std::string, std::string> paths;
    for (int i = 0; i < n; ++i) {
        int j = 0;
        while (j < n) {
            auto shade_of = [&](int col) -> std::string {
                if (col == i) return "#FFFFFF";
                const float v = pairs.values.empty() ? NAN : pairs.values[static_cast<std::size_t>(i) * n + col];
                if (!std::isfinite(v)) return missing_colour;
                const float lod = pairs.values[static_cast<std::size_t>(std::max(i, col)) * n + std::min(i, col)];
                if (std::isfinite(lod) && lod < weak_lod) return weak_colour;
                const double t = col > i ? 1.0 - std::clamp(v / 0.5, 0.0, 1.0) : std::clamp(v / lod_top, 0.0, 1.0);
                const int level = std::min(static_cast<int>(t * colour_levels), colour_levels - 1);
                return sequential_colour((level + 0.5) / colour_levels);
            };
            const std::string shade = shade_of(j);
            int end = j + 1;
            while (end < n && shade_of(end) == shade && (end != i) && (j != i)) ++end;
            paths[shade] += "M" + svg_number(left + j * cell) + ' ' + svg_number(top + i * cell) + "h" +
                            svg_number((end - j) * cell) + "v" + svg_number(cell) + "h-" + svg_number((end - j) * cell) + "z";
            j = end;
        }
    }
    for (const auto& [shade, path] : paths) svg_path(doc, path, {.fill = shade, .crisp = true});
    svg_rect(doc, left, top, side, side, {.stroke = "#000000", .stroke_width = 0.6});

    const std::string title = "Pairwise linkage in " + map.stem;
    svg_text(doc, 12, 16, title, {.size = 10, .bold = true});
    svg_text(doc, 12, 29, subtitle, {.size = 8});
    if (named) {
        for (int k = 0; k < n; ++k) {
            const double c = k * cell + cell / 2 + name_size * 0.35;
            svg_text(doc, left - 3, top + c, map.names[static_cast<std::size_t>(k)], {.size = name_size, .anchor = "end"});
            svg_text(doc, left + c, top - 3, map.names[static_cast<std::size_t>(k)], {.size = name_size, .rotate = -90});
        }
    } else {
        // marker numbers in map order along both sides
        const tick_scale ticks = round_ticks(1, n, 6);
        for (const double t : ticks.ticks) {
            if (t < 1 || t > n) continue;
            const double c = (t - 0.5) * cell;
            svg_line(doc, left - 3, top + c, left, top + c, {.stroke = "#000000", .stroke_width = 0.6});
            svg_text(doc, left - 5, top + c + 2.8, tick_label(t, ticks.step), {.size = 7.5, .anchor = "end"});
            svg_line(doc, left + c, top - 3, left + c, top, {.stroke = "#000000", .stroke_width = 0.6});
            svg_text(doc, left + c, top - 6, tick_label(t, ticks.step), {.size = 7.5, .anchor = "middle"});
        }
        svg_text(doc, left + side / 2, top - 18, "Marker (map order)", {.size = title_font_size, .anchor = "middle"});
    }

    draw_key(doc, key_x, top + 16, "Recombination fraction", 0.0, 0.5, true);
    draw_key(doc, key_x, top + key_height + 50, "LOD", 0.0, lod_top, false, capped);
    svg_rect(doc, key_x, top + 2 * key_height + 62, key_width, 8, {.fill = missing_colour, .stroke = "#000000", .stroke_width = 0.5});
    svg_text(doc, key_x + key_width + 5, top + 2 * key_height + 69, "no pair result", {.size = 7.5});
    svg_rect(doc, key_x, top + 2 * key_height + 76, key_width, 8, {.fill = weak_colour, .stroke = "#000000", .stroke_width = 0.5});
    svg_text(doc, key_x + key_width + 5, top + 2 * key_height + 83, "LOD below 1 (either triangle)", {.size = 7.5});

    const std::string description = title + ": " + std::to_string(n) + " markers, " + std::to_string(pairs.pairs_found) +
                                    " pairs found in " + pairs.source + ", highest LOD " + fixed_text(lod_max, 2);
    return {svg_finish(doc, title, description), doc.width};
}
