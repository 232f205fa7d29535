// Reads a pair results file record by record: its counts, and the recombination fraction and LOD
// of every pair of markers that a linkage map holds, in the map's order.
#include <fstream>
#include <limits>
#include <unordered_map>

#include "report_inputs.h"

// The header is read, the file is checked to end with a newline, and then every record is counted;
// pairs of markers that one map holds go into per_map, which has one matrix per entry of maps and
// in the same order.
bool read_pairwise_file(const std::string& path, const std::vector<linkage_map>& maps, pairwise_summary& summary,
                        std::vector<pair_matrix>& per_map, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) {
        why = "it cannot be read";
        return false;
    }
    // every record ends its line: a file that does not end so was cut while being written
    const std::string incomplete = "incomplete, probably an interrupted run (its last record is cut short); "
                                   "run snp_pairwise again";
    {
        // The read position after the header is kept and the last byte is peeked; clear() resets
        // the stream flags that get() may set, so the later getline calls still work.
        const std::streampos here = in.tellg();
        in.seekg(-1, std::ios::end);
        char last = '\n';
        const bool ends_line = in.get(last) && last == '\n';
        in.clear();
        in.seekg(here);
        if (!ends_line) {
            why = incomplete;
            return false;
        }
    }
    // header: markers analysed and pair count
    {
        const std::string_view header = trim_blanks_tabs_cr(line);
        const std::size_t blank = header.find(' ');
        double markers = 0.0, pairs = 0.0;
        // The header holds two numbers split at its first blank; both are cut to whole numbers by
        // the casts.
        if (blank == std::string_view::npos || !field_number(header.substr(0, blank), markers) ||
            !field_number(header.substr(blank), pairs)) {
            why = "its first line is not the count of markers and pairs";
            return false;
        }
        summary.markers = static_cast<long long>(markers);
        summary.pairs_promised = static_cast<long long>(pairs);
    }

    // where each map marker stands: name (first 20 characters) -> (map, place in map order)
    std::unordered_map<std::string, std::vector<std::pair<int, int>>> places;
    // Names are keyed by their first 20 characters; a name that occurs twice in one map keeps only
    // its first place there.
    for (std::size_t m = 0; m < maps.size(); ++m)
        for (std::size_t k = 0; k < maps[m].names.size(); ++k) {
            auto& list = places[maps[m].names[k].substr(0, 20)];
            bool seen = false;
            for (const auto& p : list) seen = seen || p.first == static_cast<int>(m);
            if (!seen) list.emplace_back(static_cast<int>(m), static_cast<int>(k));
        }
    // Each matrix starts with n set and no values; it is allocated only when its map gets a first
    // pair.
    per_map.assign(maps.size(), pair_matrix{});
    for (std::size_t m = 0; m < maps.size(); ++m) {
        per_map[m].n = static_cast<int>(maps[m].names.size());
        per_map[m].source = path;
    }
    // A record gives each name 30 columns, but only the first 20, trimmed, are compared with the
    // map names.
    auto key = [](std::string_view name30) { return std::string(trim_blanks_tabs_cr(name30.substr(0, 20))); };

    long long line_number = 1;
    while (std::getline(in, line)) {
        ++line_number;
        std::string_view record = line;
        // A single trailing carriage return is stripped, and blank lines are skipped without
        // counting as records.
        if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
        if (trim_blanks_tabs_cr(record).empty()) continue;
        double r = 0.0, lod = 0.0;
        // A record must be at least 84 characters long, with r in columns 66-72 and the LOD in
        // columns 75-84.
        if (record.size() < 84 || !field_number(columns(record, 66, 72), r) || !field_number(columns(record, 75, 84), lod)) {
            why = "line " + std::to_string(line_number) + " is not a pair record";
            return false;
        }
        // Every valid record counts, including those whose markers no map holds.
        ++summary.pairs;
        if (lod >= 3.0) ++summary.pairs_lod3;
        const auto a = places.find(key(columns(record, 2, 31)));
        // A pair whose markers are not both found in the maps is counted but not stored.
        if (a == places.end()) continue;
        const auto b = places.find(key(columns(record, 34, 63)));
        if (b == places.end()) continue;
        for (const auto& [map_a, i] : a->second)
            for (const auto& [map_b, j] : b->second) {
                // Only pairs within one map are stored, and a marker paired with itself is
                // skipped.
                if (map_a != map_b || i == j) continue;
                pair_matrix& pm = per_map[map_a];
                if (pm.values.empty())
                    pm.values.assign(static_cast<std::size_t>(pm.n) * pm.n, std::numeric_limits<float>::quiet_NaN());
                const int lo = std::min(i, j), hi = std::max(i, j);
                // r goes above the diagonal and the LOD below it: with n = 3, i = 2 and j = 0, r
                // lands at index 2 and the LOD at index 6.
                pm.values[static_cast<std::size_t>(lo) * pm.n + hi] = static_cast<float>(r);
                pm.values[static_cast<std::size_t>(hi) * pm.n + lo] = static_cast<float>(lod);
                // A pair given twice counts twice.
                ++pm.pairs_found;
            }
    }
    return true;
}

// Returns -1 when the file cannot be opened; otherwise it counts the lines, before the first "The
// most likely phase", that hold either message phrase.
long long count_duplicate_messages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    long long count = 0;
    for (std::string line; std::getline(in, line);) {
        // the messages come first (a long one wraps onto a second line); the pair records follow
        if (line.find("The most likely phase") != std::string::npos) break;
        if (line.find("is the same as locus") != std::string::npos || line.find("is different for ") != std::string::npos)
            ++count;
    }
    return count;
}
