// The distance matrix file: a header of marker numbers, then the lower triangle row by row.
#include "distance_matrix_file.h"

#include <string>
#include <string_view>

#include "marker_pair_tests.h"
#include "record_layout.h"

namespace {

std::string_view without_trailing_blanks(const std::string& name) {
    std::string_view v = name;
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return v;
}

}  // namespace

void write_distance_matrix(out_file* out, const marker_scores& data, const std::vector<double>& distance) {
    const int n = data.marker_count;
    // One layout for every row: a row with fewer distances stops before its unused fields.
    const record_layout header_record = parse_layout(n > 0 ? "A, " + std::to_string(n) + "(1X, I5)" : "A");
    const record_layout row_record = parse_layout(n > 1 ? "A, " + std::to_string(n - 1) + "(1X, F6.4)" : "A");

    std::vector<field> values;
    values.reserve(static_cast<std::size_t>(n) + 1);
    values.emplace_back("MNAME");
    for (int m = 1; m <= n; ++m) values.emplace_back(m);
    write_record(out, header_record, values);

    for (int j = 0; j < n; ++j) {
        values.clear();
        values.emplace_back(without_trailing_blanks(data.marker_name[j]));
        const double* column = distance.data() + triangle_index(0, j);
        for (int k = 0; k < j; ++k) values.emplace_back(column[k]);
        write_record(out, row_record, values);
    }
}
