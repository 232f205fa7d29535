// Reads the grouping report: marker names, the merge list of the average-linkage tree and the
// final group of every marker.
#include <algorithm>
#include <sstream>

#include "report_inputs.h"

// Sections are found by title lines through one shared cursor, so each search starts where the
// last stopped and the sections must come in this order; Final grouping is optional.
bool parse_grouping_file(std::string_view text, grouping_tree& tree, std::string& why) {
    const std::vector<std::string_view> lines = split_lines(text);
    std::size_t at = 0;
    // Leaves at on the title line, which is why each reading loop begins with ++at.
    auto find_title = [&](std::string_view title) {
        while (at < lines.size() && trim_blanks_tabs_cr(lines[at]) != title) ++at;
        return at < lines.size();
    };
    if (!find_title("Parental phenotypes")) {
        why = "it has no marker list";
        return false;
    }
    // I6, 2X, A30, 2X, I1, 4X, I1
    for (++at; at < lines.size(); ++at) {
        double number = 0.0;
        // The marker list ends at the first line whose columns 1 to 6 do not read as a number.
        if (!field_number(columns(lines[at], 1, 6), number)) break;
        tree.names.emplace_back(trim_blanks_tabs_cr(columns(lines[at], 9, 38)));
    }
    const std::size_t n = tree.names.size();
    if (n < 2 || !find_title("Average linkage clustering")) {
        why = "it has no clustering of two or more markers";
        return false;
    }
    // I6, 2X, F20.16, 2X, 2I6
    for (++at; at < lines.size() && tree.heights.size() + 1 < n; ++at) {
        std::istringstream fields{std::string(lines[at])};
        long long step = 0, a = 0, b = 0;
        double height = 0.0;
        if (!(fields >> step >> height >> a >> b)) break;
        // Ids 1 to n are markers and each earlier merge made one more cluster, so a merge may only
        // name ids up to n plus the merges so far. With 4 markers the first merge allows 1 to 4
        // and the third 1 to 6.
        const long long limit = static_cast<long long>(n + tree.heights.size());
        if (a < 1 || b < 1 || a > limit || b > limit || a == b) {
            why = "merge " + std::to_string(step) + " joins clusters that do not exist yet";
            return false;
        }
        tree.heights.push_back(height);
        tree.joined.push_back({static_cast<int>(a), static_cast<int>(b)});
    }
    if (tree.heights.empty()) {
        why = "its merge list is empty";
        return false;
    }
    // Markers not listed under Final grouping stay in group 0.
    tree.group.assign(n, 0);
    if (find_title("Final grouping")) {
        // 1X, I5, 2X, A30, 4X, I3
        for (++at; at < lines.size(); ++at) {
            double marker = 0.0, group = 0.0;
            if (!field_number(columns(lines[at], 1, 6), marker) || !field_number(columns(lines[at], 43, 45), group)) break;
            // Marker numbers outside 1 to n are passed over.
            if (marker >= 1 && marker <= static_cast<double>(n)) tree.group[static_cast<std::size_t>(marker) - 1] = static_cast<int>(group);
        }
    }
    // The highest group number read; it is 0 when there is no final grouping. n is at least 2
    // here, so the vector is not empty.
    tree.group_count = *std::max_element(tree.group.begin(), tree.group.end());
    return true;
}
