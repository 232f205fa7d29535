// Keeping a marker (or counting it as skipped for its missing offspring), and the stop for a
// parent that is not in the file.
#include "imported_markers.h"

#include "genotype_input.h"

void keep_marker(imported_markers& m, const import_settings& s, const std::string& name, long line, int p1, int p2,
                 const std::vector<signed char>& offspring_dosages) {
    if (s.max_missing_given && !offspring_dosages.empty()) {
        long missing = 0;
        for (signed char d : offspring_dosages) missing += d == missing_call;
        // compared as counts so that a fraction such as 0.1 of 10 offspring allows exactly 1
        if (static_cast<double>(missing) > s.max_missing * static_cast<double>(offspring_dosages.size()) + 1e-9) {
            ++m.counts.too_many_missing;
            return;
        }
    }
    m.names.push_back(name);
    m.lines.push_back(line);
    m.p1.push_back(p1);
    m.p2.push_back(p2);
    m.dosages.insert(m.dosages.end(), offspring_dosages.begin(), offspring_dosages.end());
    ++m.marker_count;
}

void stop_missing_parent(const std::string& input_name, const std::string& parent,
                         const std::vector<std::string>& sample_names, const char* what) {
    std::string list;
    for (const std::string& n : sample_names) list += (list.empty() ? "" : ", ") + n;
    stop_import("parent '" + parent + "' is not a " + what + " of " + input_name + " (name it with --p1/--p2); the " +
                what + "s are: " + list);
}
