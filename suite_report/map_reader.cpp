// Reads a linkage map file: the marker count, then per marker its name (columns 1-20), position
// (28-33) and the phases of P1 (36-39) and P2 (41-44).
#include <cmath>

#include "report_inputs.h"

namespace {

// A fixed-column real with two implied decimals: blanks anywhere are ignored, and digits without
// a decimal point count hundredths.
bool map_position(std::string_view field, double& value) {
    // Blanks are dropped wherever they fall, so "  1234" and "12 34" both become "1234" before
    // parsing.
    std::string digits;
    for (const char c : field)
        if (c != ' ') digits += c;
    // An all-blank position field is read as position 0 and is not an error.
    if (digits.empty()) {
        value = 0.0;
        return true;
    }
    if (!field_number(digits, value)) return false;
    // Digits written with no point or exponent letter count hundredths: "1234" gives 12.34, while
    // "12.5" stays 12.5.
    if (digits.find_first_of(".eEdD") == std::string::npos) value /= 100.0;
    return true;
}

}  // namespace

// Each marker's name, position and phases are appended to map's vectors; on failure why is set and
// false returned, but markers read before the bad line stay appended.
bool parse_linkage_map(std::string_view text, linkage_map& map, std::string& why) {
    const std::vector<std::string_view> lines = split_lines(text);
    std::size_t at = 0;
    while (at < lines.size() && trim_blanks_tabs_cr(lines[at]).empty()) ++at;
    double count = 0.0;
    const std::string_view first = at < lines.size() ? trim_blanks_tabs_cr(lines[at]) : std::string_view();
    // The count is the text before the first blank, comma or tab, so "12 markers" gives 12; it
    // must be a whole number that is not negative.
    if (!field_number(first.substr(0, first.find_first_of(" ,\t")), count) || count < 0 || count != std::floor(count)) {
        why = "its first line is not a marker count";
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    // Exactly n lines after the count line are read as markers, and any lines after them are
    // ignored.
    if (lines.size() < at + 1 + n) {
        why = "it promises " + std::to_string(n) + " markers and holds " + std::to_string(lines.size() - at - 1) + " lines";
        return false;
    }
    for (std::size_t m = 0; m < n; ++m) {
        const std::string_view line = lines[at + 1 + m];
        double position = 0.0;
        if (!map_position(columns(line, 28, 33), position)) {
            // Marker m sits at index at+1+m, so at+2+m is its line number counted from 1.
            why = "line " + std::to_string(at + 2 + m) + ": the position (columns 28-33) is not a number";
            return false;
        }
        // Slots 0-3 take P1's four columns and 4-7 P2's; a blank, a non-digit or a short line
        // gives 0, so "1 20" gives 1, 0, 2, 0.
        std::array<int, 8> phase{};
        const std::string_view p1 = columns(line, 36, 39), p2 = columns(line, 41, 44);
        for (int h = 0; h < 4; ++h) {
            const char a = h < static_cast<int>(p1.size()) ? p1[h] : ' ';
            const char b = h < static_cast<int>(p2.size()) ? p2[h] : ' ';
            phase[h] = (a >= '0' && a <= '9') ? a - '0' : 0;
            phase[4 + h] = (b >= '0' && b <= '9') ? b - '0' : 0;
        }
        map.names.emplace_back(trim_blanks_tabs_cr(columns(line, 1, 20)));
        map.positions.push_back(position);
        map.phases.push_back(phase);
    }
    return true;
}
