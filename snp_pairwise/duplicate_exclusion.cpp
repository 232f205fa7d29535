// Dropping markers whose scores repeat, or nearly repeat, an earlier kept marker's.
#include "duplicate_exclusion.h"

#include <cstdlib>

#include "free_form.h"

namespace {

// Sum of absolute score differences of markers a and b, counted only up to 3 (enough to
// tell 0, 1, 2 and "more").
int score_difference(const marker_scores& data, int a, int b) {
    const std::size_t n = static_cast<std::size_t>(data.individual_count);
    const int* sa = &data.scores[static_cast<std::size_t>(a) * n];
    const int* sb = &data.scores[static_cast<std::size_t>(b) * n];
    int e = 0;
    // The sum stops once it passes 2, so a returned value above 2 means only "more than 2", not
    // the full difference.
    for (std::size_t i = 0; i < n && e <= 2; ++i) e += std::abs(sa[i] - sb[i]);
    return e;
}

}  // namespace

std::vector<int> exclude_duplicate_markers(const marker_scores& data, out_file* report) {
    std::vector<int> kept;
    if (data.marker_count == 0) return kept;
    // Marker 0 has nothing before it to repeat, so it is kept without a test.
    kept.push_back(0);
    for (int c = 1; c < data.marker_count; ++c) {
        bool dropped = false;
        for (std::size_t k = 0; k < kept.size() && !dropped; ++k) {
            const int m = kept[k];
            // Markers are compared only when both parents' scores match.
            if (data.p1_dosage[c] != data.p1_dosage[m] || data.p2_dosage[c] != data.p2_dosage[m]) continue;
            const int e = score_difference(data, c, m);
            if (e > 2) continue;
            // k_number is the kept marker's place in the kept list. Once earlier markers have been
            // dropped, this can differ from its input number m + 1.
            const int c_number = c + 1, k_number = static_cast<int>(k) + 1;
            const std::string& c_name = data.marker_name[c];
            const std::string& k_name = data.marker_name[m];
            if (e == 0)
                write_free(report, "Locus ", c_number, c_name, " is the same as locus ", k_number, k_name);
            else if (e == 1)
                write_free(report, "Locus ", c_number, c_name, " is different for one line           from locus ",
                           k_number, k_name);
            else
                write_free(report, "Locus ", c_number, c_name, " is different for two lines from locus ", k_number,
                           k_name);
            // Only the first matching kept marker is reported, and the candidate is not compared
            // further.
            dropped = true;
        }
        if (!dropped) kept.push_back(c);
    }
    return kept;
}

std::vector<int> keep_all_markers(const marker_scores& data) {
    // Positions run 0 to marker_count - 1, in input order.
    std::vector<int> kept(static_cast<std::size_t>(data.marker_count));
    for (int m = 0; m < data.marker_count; ++m) kept[static_cast<std::size_t>(m)] = m;
    return kept;
}
