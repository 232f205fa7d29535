// Reads the interval mapping's results file: the marker echo at its start (names and positions),
// the best-fit table and the LOD profile of every trait.
#include <cmath>
#include <limits>

#include "report_inputs.h"

namespace {

// An unreadable field becomes NaN, so that missing can be told apart from zero later.
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

bool blank(std::string_view text) { return trim_blanks_tabs_cr(text).empty(); }

// A phase field is exactly four characters, each a digit, '*' or a blank.
bool phase_digits(std::string_view text) {
    if (text.size() != 4) return false;
    for (const char c : text)
        if (!(c >= '0' && c <= '9') && c != '*' && c != ' ') return false;
    return true;
}

// A record of the first marker echo: name (1-20), 7 blanks, position (28-33), 2 blanks, P1
// phase (36-39), 2 blanks, P2 phase (42-45), then the scores.
bool echo_marker(std::string_view line, std::string& name, double& position) {
    // The line must reach column 45 and have blank separators and valid phase fields before its
    // position is trusted, so that other lines are not mistaken for echo records.
    if (line.size() < 45 || !blank(columns(line, 21, 27)) || !blank(columns(line, 34, 35)) ||
        !blank(columns(line, 40, 41)) || !phase_digits(columns(line, 36, 39)) || !phase_digits(columns(line, 42, 45)))
        return false;
    if (!field_number(columns(line, 28, 33), position)) return false;
    name = std::string(trim_blanks_tabs_cr(columns(line, 1, 20)));
    // A line with an empty name column is not taken as a marker.
    return !name.empty();
}

}  // namespace

bool parse_lod_profile_file(std::string_view text, lod_profile_file& file, std::string& why) {
    const std::vector<std::string_view> lines = split_lines(text);
    std::size_t at = 0;
    // The echo ends at the first line that fails the record layout.
    for (std::string name; at < lines.size(); ++at) {
        double position = 0.0;
        if (!echo_marker(lines[at], name, position)) break;
        file.marker_names.push_back(name);
        file.marker_positions.push_back(position);
    }
    // If no echo record is found at the start, the file is not taken as this kind of results file.
    if (file.marker_names.empty()) {
        why = "it does not start with the marker listing of an interval-mapping results file";
        return false;
    }

    // best-fit table: the rows after the column header "  Id ..."
    for (; at < lines.size(); ++at)
        if (lines[at].substr(0, 4) == "  Id") break;
    // The ++at steps past the header. If no header was found, at already equals the size and no
    // rows are read. Rows end at the first line whose columns 1-4 are not a number.
    for (++at; at < lines.size(); ++at) {
        double number = 0.0;
        if (!field_number(columns(lines[at], 1, 4), number)) break;
        profile_trait t;
        t.number = static_cast<int>(number);
        t.name = std::string(trim_blanks_tabs_cr(columns(lines[at], 7, 26)));
        // Any missing best-fit value is stored as NaN rather than left at its default.
        if (!field_number(columns(lines[at], 29, 33), t.best_position)) t.best_position = not_a_number;
        if (!field_number(columns(lines[at], 99, 105), t.variance_percent)) t.variance_percent = not_a_number;
        if (!field_number(columns(lines[at], 112, 118), t.best_lod)) t.best_lod = not_a_number;
        file.traits.push_back(t);
    }

    // profiles: "Profile for trait", the number, the name, then "position  LOD" records
    for (; at < lines.size(); ++at) {
        // A header is only used if the two lines after it exist, since they hold the number and
        // the name.
        if (trim_blanks_tabs_cr(lines[at]) != "Profile for trait" || at + 2 >= lines.size()) continue;
        double number = 0.0;
        if (!field_number(lines[at + 1], number)) continue;
        profile_trait* t = nullptr;
        // If the table holds a number twice, the last matching trait receives the profile.
        for (profile_trait& known : file.traits)
            if (known.number == static_cast<int>(number)) t = &known;
        // A trait that has a profile but no table row is added with NaN best-fit values and takes
        // its name from the line after the number.
        if (t == nullptr) {
            file.traits.push_back(profile_trait{.number = static_cast<int>(number),
                                                .name = std::string(trim_blanks_tabs_cr(lines[at + 2])),
                                                .best_position = not_a_number,
                                                .best_lod = not_a_number,
                                                .variance_percent = not_a_number,
                                                .positions = {},
                                                .lods = {}});
            t = &file.traits.back();
        }
        for (at += 3; at < lines.size(); ++at) {
            const std::string_view line = lines[at];
            double position = 0.0, lod = 0.0;
            // Records end at the first line whose position columns do not parse. A LOD that will
            // not parse is kept as NaN, which breaks the drawn curve at that point.
            if (!field_number(columns(line, 1, 7), position)) break;
            if (!field_number(columns(line, 10, line.size()), lod)) lod = not_a_number;
            t->positions.push_back(position);
            t->lods.push_back(lod);
        }
        // Stepping back one line lets the outer loop's ++at land on the line that ended the
        // records, which may be the next profile header.
        --at;
    }
    // Traits from the table that never received a profile are dropped, so every trait kept has a
    // curve.
    std::erase_if(file.traits, [](const profile_trait& t) { return t.positions.empty(); });
    if (file.traits.empty()) {
        why = "it holds no LOD profile";
        return false;
    }
    return true;
}
