// Reads the "Final grouping" block of a grouping report and checks it against the marker file.
#include "grouping_file.h"

#include <algorithm>
#include <string_view>

#include "plain_text.h"
#include "record_layout.h"
#include "stop.h"

namespace {

// Stops the run when the report's final grouping disagrees with the marker file, naming both files
// by their full paths.
[[noreturn]] void mismatch(const in_file* report, const std::string& marker_file, const std::string& what) {
    stop_with_message("snp_map: the grouping report " + full_path(report->path) + " does not belong to the marker file " +
                      full_path(marker_file) + ": " + what);
}

// A report cut short: what a stopped snp_grouping run leaves.
[[noreturn]] void incomplete(const in_file* report, const std::string& what) {
    stop_with_message("snp_map: the grouping report " + full_path(report->path) + " is incomplete, probably an " +
                      "interrupted run (" + what + "); run snp_grouping again, or map without it (--one-group)");
}

}  // namespace

// Skips lines until one that reads "Final grouping" once trimmed, then reads exactly marker_count
// records. Each record must carry the marker's number counted from 1, the marker's name
// (surrounding blanks ignored) and a group label of at least 1. Any non-blank line after the last
// record stops the run, so the report and the marker file must hold the same markers in the same
// order.
std::vector<int> read_final_grouping(in_file* report, const marker_scores& data, const std::string& marker_file) {
    static const record_layout marker_record = parse_layout("1X, I5, 2X, A30, 4X, I3");
    std::string_view line;
    bool found = false;
    while (!found && read_line(report, line)) found = trim_blanks(line) == "Final grouping";
    if (!found) incomplete(report, "it ends before its final grouping");
    // Starts at 0, but every entry is overwritten by the loop or the run stops before returning.
    std::vector<int> group(static_cast<std::size_t>(data.marker_count), 0);
    for (int m = 0; m < data.marker_count; ++m) {
        int number = 0, label = 0;
        std::string name;
        if (!read_record(report, marker_record, {&number, field_target(&name, 30), &label}, true))
            incomplete(report, "its final grouping ends after " + std::to_string(m) + " of the marker file's " +
                                   std::to_string(data.marker_count) + " markers");
        if (number != m + 1 || trim_blanks(name) != trim_blanks(data.marker_name[m]))
            mismatch(report, marker_file,
                     "marker " + std::to_string(m + 1) + " is " + std::string(trim_blanks(data.marker_name[m])) +
                         " in the marker file and " + std::string(trim_blanks(name)) + " in the report");
        // group_members stores label k at members[k - 1], so a label of 0 or below would index
        // before the first group.
        if (label < 1) mismatch(report, marker_file, "marker " + std::to_string(m + 1) + " has no group");
        group[m] = label;
    }
    // Trailing blank lines are accepted; any other text means the report groups more markers than
    // the file holds.
    while (read_line(report, line))
        if (!trim_blanks(line).empty())
            mismatch(report, marker_file, "it groups more markers than the marker file's " + std::to_string(data.marker_count));
    return group;
}

// Makes one list for each label from 1 to the largest label. For example, group {2, 1, 2} gives
// {{1}, {0, 2}}, and labels {1, 3} leave members[1] empty. An empty input gives no groups at all.
std::vector<std::vector<int>> group_members(const std::vector<int>& group) {
    const int groups = group.empty() ? 0 : *std::max_element(group.begin(), group.end());
    std::vector<std::vector<int>> members(static_cast<std::size_t>(groups));
    // Markers are visited in increasing m, so each list comes out in file order.
    for (int m = 0; m < static_cast<int>(group.size()); ++m) members[group[m] - 1].push_back(m);
    return members;
}
