// The average-linkage tree of the grouping, drawn with the markers down the left and the merge
// heights along the distance axis; each branch inside one final group takes the group's colour,
// branches that join groups stay grey, and a dashed line shows where the tree was cut.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "colour_scales.h"
#include "label_placement.h"
#include "plot_axes.h"
#include "report_figures.h"

namespace {

constexpr double name_size = 7.0;
constexpr double row_named = 8.2;
constexpr double max_named_rows = 170;
constexpr const char* joining_colour = "#8C8C8C";

}  // namespace

drawn_figure draw_grouping_tree(const grouping_tree& tree) {
    const int n = static_cast<int>(tree.names.size());
    const int merges = static_cast<int>(tree.heights.size());
    const int clusters = n + merges;
    // children, height and single group (0 when the cluster joins groups) of every cluster id 1..clusters
    std::vector<std::array<int, 2>> children(clusters + 1, {0, 0});
    std::vector<double> height(clusters + 1, 0.0);
    std::vector<int> group(clusters + 1, 0);
    std::vector<bool> has_parent(clusters + 1, false);
    std::vector<int> first_marker(clusters + 1, 0);   // lowest marker number in the cluster
    for (int m = 1; m <= n; ++m) group[m] = tree.group[m - 1], first_marker[m] = m;
    for (int s = 0; s < merges; ++s) {
        const int id = n + s + 1;
        children[id] = tree.joined[s];
        height[id] = std::max(tree.heights[s], 0.0);
        const int a = tree.joined[s][0], b = tree.joined[s][1];
        group[id] = (group[a] == group[b]) ? group[a] : 0;
        first_marker[id] = std::min(first_marker[a], first_marker[b]);
        has_parent[a] = has_parent[b] = true;
    }
    // leaf order: depth first from each root (the last merge; more roots if the list stops early),
    // the branch holding the lower marker number first, so that group 1 comes at the top
    std::vector<int> order;
    std::vector<int> stack;
    for (int root = 1; root <= clusters; ++root) {
        if (has_parent[root]) continue;
        stack.push_back(root);
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            if (c <= n) order.push_back(c);
            else {
                auto [a, b] = children[c];
                if (first_marker[a] > first_marker[b]) std::swap(a, b);
                stack.push_back(b);
                stack.push_back(a);
            }
        }
    }

    const bool named = n <= max_named_rows;
    const double row = named ? row_named : std::max(700.0 / n, 0.1);
    double name_width = 0.0;
    if (named)
        for (const std::string& name : tree.names) name_width = std::max(name_width, svg_text_width(name, name_size));
    const double top = 46.0;
    const double tree_height = row * n;
    const double x_start = 14.0 + name_width + (named ? 6.0 : 0.0);
    const double x_end = x_start + 300.0;
    const double width = x_end + 120.0;
    const double figure_height = top + tree_height + 44.0;
    svg_document doc = svg_begin(width, figure_height);

    double top_height = 0.0;
    for (int id = n + 1; id <= clusters; ++id) top_height = std::max(top_height, height[id]);
    const tick_scale ticks = round_ticks(0.0, std::max(top_height, 0.01), 5);
    const axis_map x_axis{0.0, ticks.ticks.back(), x_start, x_end};

    std::vector<double> y(clusters + 1, 0.0);
    for (std::size_t k = 0; k < order.size(); ++k) y[order[k]] = top + row * (static_cast<double>(k) + 0.5);
    for (int id = n + 1; id <= clusters; ++id) y[id] = (y[children[id][0]] + y[children[id][1]]) / 2;

    // branches: one path per colour (horizontal piece from each child to its parent's height, and
    // the parent's vertical piece between its children)
    std::vector<std::string> paths(static_cast<std::size_t>(tree.group_count) + 1);
    for (int id = n + 1; id <= clusters; ++id) {
        const double x = axis_point(x_axis, height[id]);
        for (const int c : children[id]) {
            const double xc = axis_point(x_axis, c <= n ? 0.0 : height[c]);
            paths[static_cast<std::size_t>(std::clamp(group[c], 0, tree.group_count))] +=
                "M" + svg_number(xc) + ' ' + svg_number(y[c]) + "H" + svg_number(x);
        }
        paths[static_cast<std::size_t>(std::clamp(group[id], 0, tree.group_count))] +=
            "M" + svg_number(x) + ' ' + svg_number(y[children[id][0]]) + "V" + svg_number(y[children[id][1]]);
    }
    const double line_width = named ? 0.8 : std::clamp(row * 0.8, 0.25, 0.8);
    for (std::size_t g = 0; g < paths.size(); ++g)
        if (!paths[g].empty())
            svg_path(doc, paths[g], {.stroke = g == 0 ? joining_colour : category_colour(static_cast<int>(g) - 1), .stroke_width = line_width});

    // the cut: between the last merge inside the groups and the first that joins two of them
    const int inside = n - tree.group_count;
    if (tree.group_count > 1 && inside >= 0 && inside < merges) {
        const double below = inside > 0 ? tree.heights[inside - 1] : 0.0;
        const double x = axis_point(x_axis, (below + tree.heights[inside]) / 2);
        svg_line(doc, x, top - 4, x, top + tree_height + 2, {.stroke = "#000000", .stroke_width = 0.7, .dash = "3 2"});
        svg_text(doc, x + 3, top - 6, "cut: " + std::to_string(tree.group_count) + " groups", {.size = 8});
    }

    // names coloured by group
    if (named)
        for (int k = 0; k < n; ++k) {
            const int m = order[k];
            const int g = group[m];
            svg_text(doc, x_start - 3, y[m] + name_size * 0.35, tree.names[m - 1],
                     {.size = name_size, .anchor = "end", .fill = g > 0 ? category_colour(g - 1) : "#000000"});
        }
    // group labels at the right, level with the middle of each group's markers
    std::vector<double> wanted, placed;
    std::vector<int> counts(tree.group_count + 1, 0);
    std::vector<double> sums(tree.group_count + 1, 0.0);
    for (int m = 1; m <= n; ++m)
        if (group[m] >= 1 && group[m] <= tree.group_count) ++counts[group[m]], sums[group[m]] += y[m];
    for (int g = 1; g <= tree.group_count; ++g) wanted.push_back(counts[g] > 0 ? sums[g] / counts[g] : top);
    placed = spread_labels(wanted, 11.0, top, top + tree_height);
    for (int g = 1; g <= tree.group_count; ++g)
        svg_text(doc, x_end + 8, placed[g - 1] + 3, "group " + std::to_string(g) + " (" + std::to_string(counts[g]) + ")",
                 {.size = 8, .fill = category_colour(g - 1), .bold = true});

    draw_x_axis(doc, x_axis, top + tree_height + 4, ticks, "Distance between clusters (from the chi-square tests of independence)");
    const std::string title = "Grouping tree of " + tree.stem;
    svg_text(doc, 12, 16, title, {.size = 10, .bold = true});
    svg_text(doc, 12, 29,
             std::to_string(n) + " markers joined by average linkage" + (named ? "" : "; names left out (too many to set apart)"),
             {.size = 8});
    std::string description = title + ": " + std::to_string(n) + " markers in " + std::to_string(tree.group_count) + " groups (";
    for (int g = 1; g <= tree.group_count; ++g) description += (g > 1 ? ", " : "") + std::to_string(counts[g]);
    description += " markers)";
    return {svg_finish(doc, title, description), doc.width};
}
