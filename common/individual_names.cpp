// Finding and reading the list of individuals' sample names that belongs to a data file.
#include "individual_names.h"

#include <sys/stat.h>

#include <fstream>

#include "stop.h"

namespace {

bool regular_file(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts; a directory does not.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string individuals_file_for(const std::string& data_path) {
    const std::size_t slash = data_path.find_last_of('/');
    // Only the name after the last slash loses its extension or is cut at underscores.
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    std::string stem = data_path;
    const std::size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > name_start) stem.resize(dot);
    // For "runs/set_1_x.dat" it tries "runs/set_1_x_individuals.tsv",
    // "runs/set_1_individuals.tsv", then "runs/set_individuals.tsv", and gives an empty path when
    // none is a regular file.
    for (;;) {
        const std::string candidate = stem + "_individuals.tsv";
        if (regular_file(candidate)) return candidate;
        const std::size_t cut = stem.find_last_of('_');
        if (cut == std::string::npos || cut <= name_start) return {};
        stem.resize(cut);
    }
}

std::vector<std::string> read_individual_names(const std::string& list_path) {
    std::ifstream in(list_path, std::ios::binary);
    std::string line;
    // An unreadable file, a wrong header, or a line without a tab or out of its numbering 1, 2, 3
    // gives an empty list; blank lines are skipped.
    if (!std::getline(in, line)) return {};
    // The file is read in binary, so a CR before the LF is taken off here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != "column\tsample") return {};
    std::vector<std::string> names;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return {};
        if (line.substr(0, tab) != std::to_string(names.size() + 1)) return {};
        names.push_back(line.substr(tab + 1));
    }
    return names;
}

std::vector<std::string> individual_names_for(const std::string& data_path) {
    const std::string list = individuals_file_for(data_path);
    return list.empty() ? std::vector<std::string>{} : read_individual_names(list);
}

std::string names_disagreement(const std::string& data_path_a, const std::string& data_path_b) {
    const std::string list_a = individuals_file_for(data_path_a);
    const std::string list_b = individuals_file_for(data_path_b);
    // Nothing is said when a list is missing, unreadable or malformed, or when both data files
    // lead to one list by full_path.
    if (list_a.empty() || list_b.empty() || full_path(list_a) == full_path(list_b)) return {};
    const std::vector<std::string> a = read_individual_names(list_a);
    const std::vector<std::string> b = read_individual_names(list_b);
    if (a.empty() || b.empty()) return {};
    // Only the first difference is named, counting from 1; sizes are compared only when the shared
    // names agree.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return "individual " + std::to_string(i + 1) + " is " + a[i] + " in " + list_a + " but " + b[i] + " in " +
                   list_b;
    if (a.size() != b.size())
        return list_a + " names " + std::to_string(a.size()) + " individuals and " + list_b + " " + std::to_string(b.size());
    return {};
}
