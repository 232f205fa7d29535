// snp_distance run end to end: the whole distance matrix and parental score files, the
// console, and agreement with the distances that snp_grouping clusters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../../snp_grouping/tests/pattern_family.h"
#include "run_program.h"

namespace fs = std::filesystem;
using namespace pattern_family;

namespace {

struct run_dir {
    std::string path = make_temp_dir("snp_distance");
    ~run_dir() { fs::remove_all(path); }
};

std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Two markers of one pattern are at 0, a marker with only missing scores at 0.99 from both.
// A 12-character stem gives names longer than 19 characters, built whole.
TEST(snp_distance_run, three_markers_matrix_parental_scores_and_console) {
    const std::vector<marker> markers = {{"first", 1, 2, 'X'}, {"second_marker", 0, 4, 'X'}, {"gone", 2, 2, 'M'}};
    run_dir dir;
    write_file(dir.path + "/abcdefghijkl.SNPloc", snp_file(markers));
    run_result run = run_program(SUITE_BIN_DIR, "snp_distance", dir.path, "abcdefghijkl\n", {"OMP_NUM_THREADS=2"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_file(dir.path + "/abcdefghijkl.distmatrix"),
              "MNAME     1     2     3\r\n"
              "first\r\n"
              "second_marker 0.0000\r\n"
              "gone 0.9900 0.9900\r\n");
    EXPECT_EQ(read_file(dir.path + "/abcdefghijkl.parphen"),
              " Parental phenotypes\r\n"
              "     1  " + name30("first") + "  1    2\r\n"
              "     2  " + name30("second_marker") + "  0    4\r\n"
              "     3  " + name30("gone") + "  2    2\r\n");
    // Progress records of the threads come in any order.
    EXPECT_EQ(sorted_lines(run.out),
              sorted_lines(" Input file name (file.SNPloc, max 12 characters)\n pr\n pr\n pr\n"
                           " pr           1\n pr           2\n"));
    EXPECT_EQ(run.err, "");
}

TEST(snp_distance_run, one_marker) {
    run_dir dir;
    write_file(dir.path + "/one.SNPloc", snp_file({{"alone", 1, 0, 'Z'}}));
    run_result run = run_program(SUITE_BIN_DIR, "snp_distance", dir.path, "one\n");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_file(dir.path + "/one.distmatrix"), "MNAME     1\r\nalone\r\n");
}

TEST(snp_distance_run, one_and_two_threads_write_the_same_matrix) {
    std::string matrix[2];
    for (int threads : {1, 2}) {
        run_dir dir;
        copy_file(std::string(FIXTURE_DIR) + "/sim20.SNPloc", dir.path);
        run_result run = run_program(SUITE_BIN_DIR, "snp_distance", dir.path, "sim20\n",
                                     {"OMP_NUM_THREADS=" + std::to_string(threads)});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        matrix[threads - 1] = read_file(dir.path + "/sim20.distmatrix");
    }
    EXPECT_EQ(std::count(matrix[0].begin(), matrix[0].end(), '\n'), 21);
    EXPECT_EQ(matrix[0], matrix[1]);
}

// The distance of a pair in the matrix is the height at which snp_grouping joins the two
// markers of a file holding only them.
TEST(snp_distance_run, same_distances_as_snp_grouping) {
    run_dir dir;
    const std::string fixture = read_file(std::string(FIXTURE_DIR) + "/sim20.SNPloc");
    write_file(dir.path + "/all.SNPloc", fixture);
    ASSERT_EQ(run_program(SUITE_BIN_DIR, "snp_distance", dir.path, "all\n").exit_code, 0);
    std::vector<std::vector<std::string>> rows;  // fields of each matrix line
    {
        std::istringstream in(crlf_to_lf(read_file(dir.path + "/all.distmatrix")));
        for (std::string l; std::getline(in, l);) {
            std::istringstream fields(l);
            rows.emplace_back();
            for (std::string f; fields >> f;) rows.back().push_back(f);
        }
    }
    std::vector<std::string> marker_lines;
    {
        std::istringstream in(fixture);
        std::string header;
        std::getline(in, header);
        for (std::string l; std::getline(in, l);) marker_lines.push_back(l);
    }
    // Pairs (k, j), k < j, markers counted from 1: linked, loosely linked and unlinked ones.
    const std::vector<std::pair<int, int>> pairs = {{1, 2}, {1, 3}, {1, 4}, {2, 4}, {5, 8}, {3, 17}, {9, 20}};
    for (auto [k, j] : pairs) {
        SCOPED_TRACE("pair " + std::to_string(k) + " " + std::to_string(j));
        write_file(dir.path + "/pair.SNPloc",
                   "100 2\n" + marker_lines[k - 1] + "\n" + marker_lines[j - 1] + "\n");
        run_result run = run_program(SUITE_BIN_DIR, "snp_grouping", dir.path, "pair\n1\n");
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::string report = crlf_to_lf(read_file(dir.path + "/pair.SNPchi"));
        const std::size_t at = report.find("Average linkage clustering\n");
        ASSERT_NE(at, std::string::npos);
        std::istringstream step(report.substr(at + 27));
        int number = 0;
        std::string height;
        step >> number >> height;
        ASSERT_EQ(number, 1);
        char rounded[16];
        std::snprintf(rounded, sizeof rounded, "%6.4f", std::strtod(height.c_str(), nullptr));
        // The report writes heights below 0 as 0, so a distance a few 1e-9 below 0 (a test
        // probability just below 0) is "-.0000" in the matrix and a height of 0 in the report.
        const std::string cell = rows[j].at(k) == "-.0000" ? "0.0000" : rows[j].at(k);
        EXPECT_EQ(cell, rounded) << "height " << height;
    }
}

TEST(snp_distance_run, score_outside_the_code_table_stops_the_run) {
    run_dir dir;
    std::string text = snp_file({{"a", 1, 0, 'X'}, {"b", 1, 0, 'X'}});
    text.replace(text.find("b 1 0"), 5, "b 7 0");
    write_file(dir.path + "/bad.SNPloc", text);
    run_result run = run_program(SUITE_BIN_DIR, "snp_distance", dir.path, "bad\n");
    EXPECT_NE(run.exit_code, 0);
    EXPECT_NE(run.err.find("marker 2 \"b\""), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir.path + "/bad.distmatrix"), "");
}

}  // namespace
