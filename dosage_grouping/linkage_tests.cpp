// Linkage tests of simplex markers: 2 x 3 tests with phase, r x c contingency tests with pair reports.
#include "linkage_tests.h"

#include <array>
#include <string>

#include "free_form.h"
#include "probability.h"
#include "record_layout.h"

// Computes row_total * column_total / total as the product times a float reciprocal, so both
// factors and the result are rounded to single precision before widening. Example: margins 3 and 4
// with total 10 give 12 times about 0.1f, which is close to 1.2 but not exactly 1.2.
double expected_cell_count(long long row_total, long long column_total, long long total) {
    float reciprocal = 1.0f / static_cast<float>(total);
    float product = static_cast<float>(row_total * column_total);
    return static_cast<double>(product * reciprocal);
}

two_by_three_result two_by_three_pair(const int* simplex, const int* second, int individual_count) {
    two_by_three_result r;
    for (int i = 0; i < individual_count; ++i) {
        int s = simplex[i], o = second[i];
        // Only simplex dosages 0 and 1 and second dosages 0 to 2 are tabulated; a missing 9 or any
        // other value leaves the individual out of the 2 x 3 table.
        if (s >= 0 && s <= 1 && o >= 0 && o <= 2) ++r.count[s][o];
    }
    // The phase comes from the second-dosage-0 column alone. It is 'C' when simplex dosage 1 has
    // fewer such individuals than dosage 0, and 'R' otherwise, ties included. Example: counts 5
    // (dosage 0) and 1 (dosage 1) give 'C'; 3 and 3 give 'R'.
    r.phase = r.count[1][0] < r.count[0][0] ? 'C' : 'R';
    long long row[2] = {}, column[3] = {}, total = 0;
    for (int s = 0; s < 2; ++s)
        for (int o = 0; o < 3; ++o) {
            row[s] += r.count[s][o];
            column[o] += r.count[s][o];
            total += r.count[s][o];
        }
    if (total == 0) return r;   // nothing to test: chi-square 0, p = 1
    double chi = 0.0;
    for (int s = 0; s < 2; ++s)
        for (int o = 0; o < 3; ++o) {
            double e = expected_cell_count(row[s], column[o], total);
            // A cell whose row or column total is 0 has an expected count of 0 and is skipped
            // rather than divided by. An empty column therefore adds nothing, while the degrees of
            // freedom below stay 2.
            if (e > 0.0) chi += (r.count[s][o] - e) * (r.count[s][o] - e) / e;
        }
    r.chi_square = chi;
    // Degrees of freedom are (2 - 1) * (3 - 1) = 2, whichever cells are empty.
    r.p = chi_square_upper(chi, 2.0);
    return r;
}

// Scans the column once and compares each dosage with the classes found so far; a repeated value
// is ignored. Example: 0, 1, 9, 2, 1 gives dosages 0, 1, 2 with count 3.
dosage_class_set dosage_classes_of(const int* column, int individual_count) {
    dosage_class_set set;
    for (int i = 0; i < individual_count; ++i) {
        int g = column[i];
        if (g == 9) continue;
        bool seen = false;
        for (int c = 0; c < set.count; ++c)
            if (set.dosage[c] == g) seen = true;
        if (seen) continue;
        // Only a new, sixth distinct value reaches this test, so exactly five classes still fit.
        // The scan stops here, and count stays at max_dosage_classes.
        if (set.count == max_dosage_classes) {
            set.too_many = true;
            break;
        }
        set.dosage[set.count++] = g;
    }
    return set;
}

// Each non-missing dosage gets the position of its match in classes.dosage. A dosage with no match
// stays at -1, like a missing one; this can only happen when the class scan stopped early.
void class_index_column(const int* column, const dosage_class_set& classes, int individual_count,
                        signed char* index) {
    for (int i = 0; i < individual_count; ++i) {
        index[i] = -1;
        if (column[i] == 9) continue;
        for (int c = 0; c < classes.count; ++c)
            if (classes.dosage[c] == column[i]) index[i] = static_cast<signed char>(c);
    }
}

// rows and columns must not exceed max_dosage_classes, and every non-negative index must be below
// them. The counts land in fixed 5 x 5 arrays, and the totals loops read only the first rows x
// columns cells.
contingency_result contingency_pair(const signed char* a_index, int rows, const signed char* b_index, int columns,
                                    int individual_count) {
    contingency_result r;
    r.rows = rows;
    r.columns = columns;
    for (int i = 0; i < individual_count; ++i)
        if (a_index[i] >= 0 && b_index[i] >= 0) ++r.count[a_index[i]][b_index[i]];
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            r.row_total[row] += r.count[row][col];
            r.column_total[col] += r.count[row][col];
            r.total += r.count[row][col];
        }
    if (r.total == 0) return r;   // nothing to test: chi-square 0, p = 1
    double chi = 0.0;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            double e = expected_cell_count(r.row_total[row], r.column_total[col], r.total);
            // As in the 2 x 3 test, cells of an empty row or column have expected 0 and are
            // skipped.
            if (e > 0.0) chi += (r.count[row][col] - e) * (r.count[row][col] - e) / e;
        }
    r.chi_square = chi;
    // Example: 3 classes against 4 give (3 - 1) * (4 - 1) = 6 degrees of freedom. These are
    // counted from the class numbers even if some row or column has no individuals.
    r.p = chi_square_upper(chi, static_cast<double>((rows - 1) * (columns - 1)));
    return r;
}

namespace {

// Resets every pair to chi-square 0, p = 1 and phase 'R', so a pair that is never tested keeps p =
// 1 and is never reported.
void size_tables(pair_tables& tables, int simplex_count, int second_count) {
    tables.simplex_count = simplex_count;
    tables.second_count = second_count;
    std::size_t cells = static_cast<std::size_t>(simplex_count) * second_count;
    tables.chi_square.assign(cells, 0.0);
    tables.p.assign(cells, 1.0);
    tables.phase.assign(cells, 'R');
}

// The report section: pairs listed with the second-list marker first.
void write_pair_section(out_file* report, const class_list& simplex, const class_list& second,
                        const pair_tables& tables, bool coupling_only) {
    static const record_layout pair_line = parse_layout("A40, 2X, A40, 2X, F8.2, 2X, F10.8, 2X, A");
    static const record_layout contingency_line = parse_layout("A40, 2X, A40, 2X, F8.2, 2X, F10.8");
    // An empty phase vector, as left by the r x c test, selects the four-field line with no phase
    // column.
    const bool with_phase = !tables.phase.empty();
    write_free(report);
    for (int q = 0; q < tables.second_count; ++q)
        for (int s = 0; s < tables.simplex_count; ++s) {
            // The outer loop runs over second-list markers, so lines come grouped by second
            // marker, while the cell is still read simplex-major. Example: 2 simplex and 3 second
            // markers put s = 1, q = 2 at cell 5.
            std::size_t cell = static_cast<std::size_t>(s) * tables.second_count + q;
            // The not-below form skips any p that does not compare below the threshold, NaN
            // included.
            if (!(tables.p[cell] < simplex_threshold)) continue;
            // This reads phase, so coupling_only needs the 2 x 3 tables; the r x c caller passes
            // false.
            if (coupling_only && tables.phase[cell] != 'C') continue;
            if (with_phase) {
                // The phase goes out as a one-character string for the A field.
                char phase[2] = {tables.phase[cell], '\0'};
                write_record(report, pair_line,
                             {second.name[q], simplex.name[s], tables.chi_square[cell], tables.p[cell], phase});
            } else {
                write_record(report, contingency_line,
                             {second.name[q], simplex.name[s], tables.chi_square[cell], tables.p[cell]});
            }
        }
}

}  // namespace

void two_by_three_linkage_test(out_file* report, int individual_count, two_by_three_mode mode,
                               const class_list& simplex, const class_list& second, pair_tables& tables) {
    size_tables(tables, list_size(simplex), list_size(second));
    for (int s = 0; s < tables.simplex_count; ++s)
        for (int q = 0; q < tables.second_count; ++q) {
            two_by_three_result r = two_by_three_pair(entry_dosages(simplex, s, individual_count),
                                                      entry_dosages(second, q, individual_count), individual_count);
            std::size_t cell = static_cast<std::size_t>(s) * tables.second_count + q;
            tables.chi_square[cell] = r.chi_square;
            tables.p[cell] = r.p;
            tables.phase[cell] = r.phase;
        }
    // In double simplex mode only pairs with phase 'C' are listed; duplex mode lists every
    // significant pair.
    write_pair_section(report, simplex, second, tables, mode == double_simplex_mode);
}

namespace {

// Layouts of the table rows ("c(1X, I4), 6X, I6") and of the column totals ("c(1X, I4)"),
// one per column count.
struct table_layouts {
    // Indexed by column count, 1 to max_dosage_classes; element 0 is never parsed and must not be
    // used.
    std::array<record_layout, max_dosage_classes + 1> row;
    std::array<record_layout, max_dosage_classes + 1> totals;
};

const table_layouts& contingency_table_layouts() {
    // Built by the lambda on the first call only. Example: c = 3 gives the row layout "3(1X, I4),
    // 6X, I6", which is three cells followed by the row total.
    static const table_layouts layouts = [] {
        table_layouts t;
        for (int c = 1; c <= max_dosage_classes; ++c) {
            t.row[c] = parse_layout(std::to_string(c) + "(1X, I4), 6X, I6");
            t.totals[c] = parse_layout(std::to_string(c) + "(1X, I4)");
        }
        return t;
    }();
    return layouts;
}

void write_pair_report(out_file* pair_file, int s, const std::string& simplex_name, int combined_number,
                       const std::string& other_name, const contingency_result& r) {
    static const record_layout title_line = parse_layout("A, I4, 1X, A, A, I4, 1X, A");
    static const record_layout statistic_line = parse_layout("1X, A, 2X, F8.2, 2X, A, F8.5");
    const table_layouts& layouts = contingency_table_layouts();
    write_free(pair_file);
    // s + 1 numbers the simplex marker from 1; combined_number is supplied by the caller.
    write_record(pair_file, title_line, {"Pair of loci ", s + 1, simplex_name, " and ", combined_number, other_name});
    write_free(pair_file, "Size of matrix", r.rows, r.columns);
    write_free(pair_file, "Observed counts");
    field_buffer values;
    // A marker with no scored individual has zero classes, and layouts.row[0] has no parsed
    // layout, so the table is left out in that case.
    if (r.columns > 0) {
        for (int row = 0; row < r.rows; ++row) {
            values.clear();
            for (int col = 0; col < r.columns; ++col) values.emplace_back(r.count[row][col]);
            values.emplace_back(r.row_total[row]);
            write_record(pair_file, layouts.row[r.columns], values);
        }
        values.clear();
        for (int col = 0; col < r.columns; ++col) values.emplace_back(r.column_total[col]);
        write_record(pair_file, layouts.totals[r.columns], values);
    }
    write_free(pair_file, "Sum of total counts", r.total);
    write_record(pair_file, statistic_line, {"Chi-squared statistic ", r.chi_square, "Significance", r.p});
}

}  // namespace

void contingency_linkage_test(out_file* report, out_file* pair_file, int individual_count,
                              const class_list& simplex, const class_list& others, pair_tables& tables) {
    const int simplex_count = list_size(simplex);
    const int other_count = list_size(others);
    tables.phase.clear();
    size_tables(tables, simplex_count, other_count);
    tables.phase.clear();   // the r x c test gives no phase

    // Class numbers of every marker's offspring, worked out once. Markers whose dosages do not
    // fit the table are left out, with a note.
    const std::size_t n = static_cast<std::size_t>(individual_count);
    std::vector<dosage_class_set> simplex_classes(simplex_count), other_classes(other_count);
    // Class numbers of simplex marker s start at s * n, and those of other marker q at q * n. Each
    // column is therefore a contiguous run of individual_count entries.
    std::vector<signed char> simplex_index(simplex_count * n), other_index(other_count * n);
    for (int s = 0; s < simplex_count; ++s) {
        const int* column = entry_dosages(simplex, s, individual_count);
        simplex_classes[s] = dosage_classes_of(column, individual_count);
        // The note goes to pair_file. The class numbers are still filled in, but the pair loop
        // below skips this marker.
        if (simplex_classes[s].too_many)
            write_free(pair_file, "Locus ", simplex.name[s], " has more than 5 dosage classes: not tested");
        class_index_column(column, simplex_classes[s], individual_count, simplex_index.data() + s * n);
    }
    for (int q = 0; q < other_count; ++q) {
        const int* column = entry_dosages(others, q, individual_count);
        other_classes[q] = dosage_classes_of(column, individual_count);
        if (other_classes[q].too_many)
            write_free(pair_file, "Locus ", others.name[q], " has more than 5 dosage classes: not tested");
        class_index_column(column, other_classes[q], individual_count, other_index.data() + q * n);
    }

    for (int s = 0; s < simplex_count; ++s)
        for (int q = 0; q < other_count; ++q) {
            // A skipped pair keeps p = 1 from size_tables, so it never appears in the report
            // section.
            if (simplex_classes[s].too_many || other_classes[q].too_many) continue;
            contingency_result r = contingency_pair(simplex_index.data() + s * n, simplex_classes[s].count,
                                                    other_index.data() + q * n, other_classes[q].count,
                                                    individual_count);
            std::size_t cell = static_cast<std::size_t>(s) * other_count + q;
            tables.chi_square[cell] = r.chi_square;
            tables.p[cell] = r.p;
            // Significant pairs are written in detail at once, in simplex-then-other order.
            // simplex_count + q + 1 numbers the other markers after all simplex markers; for
            // example, 4 simplex markers give q = 0 the number 5.
            if (r.p < simplex_threshold)
                write_pair_report(pair_file, s, simplex.name[s], simplex_count + q + 1, others.name[q], r);
        }
    write_pair_section(report, simplex, others, tables, false);
}
