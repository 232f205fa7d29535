// Chi-square tests of linkage between simplex markers and markers of other classes: the
// 2 x 3 test with its phase (duplex and double simplex markers) and the r x c test (other markers).
#pragma once
#include <vector>

#include "marker_classes.h"
#include "text_files.h"

inline constexpr int max_dosage_classes = 5;

// Results of every pair (simplex entry s, second entry q) at [s * second_count + q].
struct pair_tables {
    int simplex_count = 0;
    int second_count = 0;
    std::vector<double> chi_square;
    std::vector<double> p;
    std::vector<char> phase;       // 'C' or 'R' (2 x 3 test only)
};

// Expected count of a cell, in single precision from the table total and the cell's margins.
double expected_cell_count(long long row_total, long long column_total, long long total);

// One 2 x 3 test: simplex dosage 0 or 1 against second dosage 0, 1 or 2 (other pairs of
// values, and missing scores, are not counted). A table with total 0 gives chi-square 0, p = 1.
struct two_by_three_result {
    int count[2][3] = {};
    double chi_square = 0.0;
    double p = 1.0;
    char phase = 'R';
};
two_by_three_result two_by_three_pair(const int* simplex, const int* second, int individual_count);

// Distinct non-missing dosages of a column in first-appearance order. A marker with more than
// max_dosage_classes of them does not fit a contingency table (too_many).
struct dosage_class_set {
    int count = 0;
    int dosage[max_dosage_classes] = {};
    bool too_many = false;
};
dosage_class_set dosage_classes_of(const int* column, int individual_count);

// Class number (0 to count - 1) of every individual's dosage, -1 where it is missing.
// column, index: individual_count values.
void class_index_column(const int* column, const dosage_class_set& classes, int individual_count,
                        signed char* index);

// One r x c test of two markers given as class-number columns, rows the rows classes of the
// first, columns the columns classes of the second. Degrees of freedom come from the class
// counts even when a row or column stays empty. A table with total 0 gives p = 1.
struct contingency_result {
    int rows = 0, columns = 0;
    int count[max_dosage_classes][max_dosage_classes] = {};
    int row_total[max_dosage_classes] = {};
    int column_total[max_dosage_classes] = {};
    int total = 0;
    double chi_square = 0.0;
    double p = 1.0;
};
contingency_result contingency_pair(const signed char* a_index, int rows, const signed char* b_index, int columns,
                                    int individual_count);

enum two_by_three_mode { duplex_mode, double_simplex_mode };

// Tests every simplex marker against every second-list marker, then writes the report section
// (pairs with p below 0.001; in double simplex mode only those in coupling).
void two_by_three_linkage_test(out_file* report, int individual_count, two_by_three_mode mode,
                               const class_list& simplex, const class_list& second, pair_tables& tables);

// Tests every simplex marker against every other marker, reporting each significant pair in
// detail to pair_file at once, then writes the report section.
void contingency_linkage_test(out_file* report, out_file* pair_file, int individual_count,
                              const class_list& simplex, const class_list& others, pair_tables& tables);
