// Finding the suite's output files in a folder and reading them whole.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "report_contents.h"

// The error_code overloads keep a folder that cannot be opened from throwing; the list is then
// empty. A name must be longer than the suffix, so a file called just ".map" is not listed.
std::vector<std::string> files_ending_in(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return natural_less(a, b); });
    return names;
}

// Binary mode keeps CR LF line ends for split_lines to remove. A failed open returns false with
// text unchanged; a stream gone bad after reading also returns false.
bool read_whole_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

// The finders return the first match in vector order, as a pointer into the report or run that
// stays valid only while that vector is not resized.
const permutation_results* find_permutations(const report_contents& report, const std::string& prefix, int trait) {
    for (const permutation_entry& e : report.permutations)
        if (e.prefix == prefix && e.results.trait == trait) return &e.results;
    return nullptr;
}

const genome_thresholds* find_thresholds(const genome_run& run, const std::string& trait) {
    for (const genome_thresholds& t : run.thresholds)
        if (t.trait == trait) return &t;
    return nullptr;
}

const linkage_map* find_map(const report_contents& report, const std::string& group) {
    for (const linkage_map& m : report.maps)
        if (m.stem == group) return &m;
    return nullptr;
}
