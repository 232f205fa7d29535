// Listing of the input markers and segregation tests of the kept ones.
#include "marker_preparation.h"

#include <vector>

#include "free_form.h"
#include "marker_segregation.h"
#include "record_layout.h"

void write_marker_listing(out_file* full, const marker_scores& data) {
    // One line is written per input marker, numbered from 1, including markers that are later
    // excluded.
    static const record_layout line = parse_layout("I3, 2X, A30, 2X, I1, 4X, I1");
    write_free(full, "Parental phenotypes");
    write_free(full);
    for (int m = 0; m < data.marker_count; ++m)
        write_record(full, line, {m + 1, data.marker_name[m], data.p1_dosage[m], data.p2_dosage[m]});
}

void test_kept_markers(kept_markers& markers, out_file* full) {
    static const record_layout locus = parse_layout("A, 2X, I4, 2X, A, 2I2");
    static const record_layout test_line = parse_layout("F5.2, 2X, I4, 2X, F5.2, 2X, F6.4");
    const std::size_t n = static_cast<std::size_t>(markers.individual_count);
    std::vector<int> scored;
    scored.reserve(n);
    // Markers are tested in kept order, so m is the kept number and not the input number.
    for (int m = 0; m < markers.count; ++m) {
        if (full) write_record(full, locus, {"Locus ", m + 1, markers.name[m], markers.p1_dosage[m], markers.p2_dosage[m]});
        // The buffer is reserved once for n and reused, so no marker needs a new allocation.
        scored.clear();
        const std::uint8_t* cells = &markers.cell[static_cast<std::size_t>(m) * n];
        for (std::size_t k = 0; k < n; ++k)
            if (cells[k] != missing_cell) scored.push_back(cells[k]);
        const segregation_result r = test_marker_segregation(static_cast<int>(scored.size()), scored.data(),
                                                             markers.p1_dosage[m], markers.p2_dosage[m]);
        // a void test has no line
        if (full && r.probability != void_segregation)
            write_record(full, test_line, {r.chi, r.classes, static_cast<double>(r.classes - 1), r.probability});
        // These values are stored even for a void test, because pair headings read them for every
        // kept marker.
        markers.genotype[m] = r.genotype;
        markers.segregation_probability[m] = r.probability;
    }
}
