// Reads the key numbers of every group from snp_map's report (STEM.mapout): the lines under each
// "Linkage group K" heading that give the markers, the length, the largest gap and the map file
// (a group too small to map has no length: NA).
#include <limits>

#include "report_inputs.h"

namespace {

// The number that follows `label` on a line, up to the next blank or comma; false when the label
// is not there or no number follows it.
bool number_after(std::string_view line, std::string_view label, table_number& number) {
    const std::size_t at = line.find(label);
    if (at == std::string_view::npos) return false;
    std::string_view rest = line.substr(at + label.size());
    rest = rest.substr(0, rest.find_first_of(" ,"));
    number.text = std::string(rest);
    return field_number(rest, number.value);
}

}  // namespace

bool parse_map_report(std::string_view text, map_report& report, std::string& why) {
    const std::vector<std::string_view> lines = split_lines(text);
    constexpr std::string_view heading = "Linkage group ";
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (lines[at].substr(0, heading.size()) != heading) continue;
        mapped_group g;
        g.group = std::string(trim_blanks_tabs_cr(lines[at].substr(heading.size())));
        bool counts = false, length = false, unmapped = false;
        // the group's summary lines come before its marker table (or the next group)
        for (std::size_t k = at + 1; k < lines.size() && !trim_blanks_tabs_cr(lines[k]).empty(); ++k) {
            const std::string_view line = lines[k];
            if (line.find("markers in the group ") != std::string_view::npos)
                counts = number_after(line, "markers in the group ", g.markers) && number_after(line, "mapped ", g.mapped) &&
                         number_after(line, "left out ", g.left_out);
            if (line.find("largest gap ") != std::string_view::npos)
                length = number_after(line, "length ", g.length) && number_after(line, "largest gap ", g.largest_gap);
            unmapped = unmapped || line.find("not mapped") != std::string_view::npos;
            const std::size_t file = line.find("map file ");
            if (file != std::string_view::npos) g.map_file = std::string(trim_blanks_tabs_cr(line.substr(file + 9)));
        }
        // a group too small to map has its counts only
        if (unmapped) g.length = g.largest_gap = table_number{std::numeric_limits<double>::quiet_NaN(), "NA"};
        if (!counts || (!length && !unmapped)) {
            why = "line " + std::to_string(at + 1) + ": group " + g.group + " lacks its " +
                  (counts ? "length and largest gap" : "marker counts");
            return false;
        }
        report.groups.push_back(std::move(g));
    }
    if (report.groups.empty()) {
        why = "it holds no \"Linkage group\" section";
        return false;
    }
    return true;
}
