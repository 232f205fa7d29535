// Cutting marker names to a file's length with the uniqueness check, and quoting them for
// free-form reading.
#include "marker_names.h"

#include <unordered_map>

#include "genotype_input.h"

// Each chosen name is cut with substr, and a name shorter than length stays whole. first_with
// keeps the first marker seen for each cut name, and the result follows the order of which. A
// later marker with the same cut name stops the import. The message differs when the full names
// are equal from when only the cut made them equal. For example, with length 8, "contig12_a" and
// "contig12_b" both become "contig12" and give the second message.
std::vector<std::string> written_marker_names(const imported_markers& m, const std::vector<int>& which, int length,
                                              const std::string& input_name, const char* file_suffix) {
    std::vector<std::string> names;
    names.reserve(which.size());
    std::unordered_map<std::string, int> first_with;  // cut name -> marker
    const auto line_of = [&](int marker) {
        // Positions in a BCF are counted as records; in the other formats they are lines.
        return (m.format == "BCF" ? "record " : "line ") + std::to_string(m.lines[static_cast<std::size_t>(marker)]);
    };
    const auto where = [&](int marker) {
        return "'" + m.names[static_cast<std::size_t>(marker)] + "' (" + input_name + " " + line_of(marker) + ")";
    };
    for (int marker : which) {
        const std::string& full = m.names[static_cast<std::size_t>(marker)];
        std::string cut = full.substr(0, static_cast<std::size_t>(length));
        const auto [at, inserted] = first_with.emplace(cut, marker);
        if (!inserted) {
            const std::string& other = m.names[static_cast<std::size_t>(at->second)];
            if (other == full)
                stop_import("the marker name '" + full + "' is used twice (" + input_name + " " + line_of(at->second) +
                            " and " + line_of(marker) + "); names must be unique");
            stop_import("the markers " + where(at->second) + " and " + where(marker) + " both become '" + cut +
                        "' when cut to the " + std::to_string(length) + " characters of a " + file_suffix +
                        " name; make the names differ in their first " + std::to_string(length) + " characters");
        }
        names.push_back(std::move(cut));
    }
    return names;
}

std::string free_form_name(const std::string& name) {
    // An empty name is also quoted, so that it still takes up one item. A quote inside a name is
    // doubled: a"b is written as "a""b".
    if (!name.empty() && name.find_first_of(" ,/'\"*\t") == std::string::npos) return name;
    std::string quoted = "\"";
    for (char ch : name) {
        if (ch == '"') quoted += '"';
        quoted += ch;
    }
    return quoted + '"';
}
