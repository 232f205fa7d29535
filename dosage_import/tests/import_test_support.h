// Test support for dosage_import: running it, and reading back the marker files it writes.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

struct written_marker {
    std::string name;
    int p1 = -1, p2 = -1;
    std::vector<int> dosages;
};

struct written_marker_file {
    int individuals = -1;
    std::vector<written_marker> markers;
};

inline run_result run_import(const std::string& dir, const std::vector<std::string>& arguments,
                             const std::string& standard_input = "") {
    return run_program_with_arguments(SUITE_BIN_DIR, "dosage_import", dir, arguments, standard_input);
}

// A marker file as written (CR LF line ends required): header, then name, P1, P2, dosages.
inline written_marker_file read_marker_file(const std::string& path) {
    written_marker_file f;
    std::istringstream in(crlf_to_lf(read_file(path)));
    std::size_t count = 0;
    in >> f.individuals >> count;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream items(line);
        written_marker m;
        items >> m.name >> m.p1 >> m.p2;
        for (int d; items >> d;) m.dosages.push_back(d);
        f.markers.push_back(m);
    }
    EXPECT_EQ(f.markers.size(), count) << path;
    return f;
}

// The count a report line gives after its label ("  read      428"); -1 when the label is missing.
inline long report_count(const std::string& report, const std::string& label) {
    const std::size_t at = report.find(label);
    EXPECT_NE(at, std::string::npos) << label << "\n" << report;
    return at == std::string::npos ? -1L : std::stol(report.substr(at + label.size()));
}

// The files in a folder, by name (the test's own inputs included).
inline std::vector<std::string> folder_files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
