// Copy of the kept markers in the compact form the pair loop reads.
#include "kept_markers.h"

// Markers are copied in the order of keep, and input_number records each one's position in the
// file. genotype and segregation_probability are only sized here, for the segregation tests to
// fill.
kept_markers copy_kept_markers(const marker_scores& data, const std::vector<int>& keep) {
    kept_markers k;
    k.count = static_cast<int>(keep.size());
    k.individual_count = data.individual_count;
    k.input_number = keep;
    const std::size_t n = static_cast<std::size_t>(data.individual_count);
    k.cell.resize(keep.size() * n);
    for (std::size_t m = 0; m < keep.size(); ++m) {
        const std::size_t from = static_cast<std::size_t>(keep[m]);
        k.name.push_back(data.marker_name[from]);
        k.p1_dosage.push_back(data.p1_dosage[from]);
        k.p2_dosage.push_back(data.p2_dosage[from]);
        const int* scores = &data.scores[from * n];
        for (std::size_t i = 0; i < n; ++i)
            k.cell[m * n + i] = static_cast<std::uint8_t>(scores[i] == missing_dosage ? missing_cell : scores[i]);
    }
    k.genotype.resize(keep.size());
    k.segregation_probability.resize(keep.size());
    return k;
}
