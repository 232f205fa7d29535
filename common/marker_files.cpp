// Readers of the two marker-score files (.SNPloc and .loc): a free-form header of the two
// counts, then one free-form read per marker of its name, parental scores and offspring scores.
#include "marker_files.h"

#include <string>

#include "free_form.h"
#include "header_counts.h"
#include "plain_text.h"

namespace {

// Checks the header counts against what the file can hold before allocating anything, then reads
// one free-form record per marker, each name cut or padded to name_length.
marker_scores read_marker_file(in_file* in, int name_length) {
    marker_scores d;
    read_free(in, d.individual_count, d.marker_count);
    const long long ni = d.individual_count, nm = d.marker_count;
    // Each marker's record holds its name, two parental scores and ni offspring scores: with ni =
    // 100, a record has 103 items.
    const double record_items = static_cast<double>(ni) + 3.0;  // name, two parents, the offspring
    check_header_counts(
        in, header_promise{.counts = {ni, nm},
                           .free_reads = static_cast<double>(nm),
                           .free_items = static_cast<double>(nm) * record_items,
                           .smallest_read = record_items,
                           .array_bytes = static_cast<double>(nm) * (static_cast<double>(ni) * sizeof(int) +
                                                                     3 * sizeof(int) + sizeof(std::string) +
                                                                     name_length + 1),
                           .meaning = std::to_string(nm) + " markers of " + std::to_string(ni) + " scores"});
    allocate_or_stop([&] {
        // Names start blank-padded to the fixed width, so a short name keeps trailing blanks.
        d.marker_name.assign(nm, std::string(name_length, ' '));
        d.p1_dosage.assign(nm, 0);
        d.p2_dosage.assign(nm, 0);
        // Zeroed: a score left unread by a slash reads as 0.
        d.scores.assign(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nm), 0);
    });
    for (long long m = 0; m < nm; ++m) {
        free_reader r = read_begin(in);
        read_text(r, d.marker_name[m], name_length);
        read_int(r, d.p1_dosage[m]);
        read_int(r, d.p2_dosage[m]);
        // Marker m's scores form one contiguous column: with ni = 100, marker 2 starts at offset
        // 200.
        int* column = d.scores.data() + m * ni;
        for (long long i = 0; i < ni; ++i) read_int(r, column[i]);
        // Each marker is exactly one free-form read, matching the nm reads promised to the header
        // check.
        read_end(r);
    }
    return d;
}

}  // namespace

marker_scores read_snp_marker_file(in_file* in) { return read_marker_file(in, 30); }

marker_scores read_dosage_marker_file(in_file* in) { return read_marker_file(in, 40); }

std::string find_snp_score_fault(const marker_scores& data) {
    const int ni = data.individual_count;
    for (int m = 0; m < data.marker_count; ++m) {
        // Markers are numbered from 1 in the message, and trailing blanks are trimmed from the
        // name.
        const std::string marker =
            "marker " + std::to_string(m + 1) + " \"" + std::string(trim_trailing_blanks(data.marker_name[m])) + "\"";
        const int parents[2] = {data.p1_dosage[m], data.p2_dosage[m]};
        // Both parents are checked before any offspring, and only the first fault found is
        // reported.
        for (int p = 0; p < 2; ++p) {
            if (valid_parental_dosage(parents[p])) continue;
            return marker + ", parent P" + std::to_string(p + 1) + ": score " + std::to_string(parents[p]) +
                   " is not a dosage; parental scores must be 0 to 4 (parents have no missing code)";
        }
        for (int i = 0; i < ni; ++i) {
            const int v = data.scores[static_cast<std::size_t>(m) * ni + i];
            // Offspring may also carry missing_dosage (9); parents may not.
            if ((v >= 0 && v <= 4) || v == missing_dosage) continue;
            std::string line = marker + ", individual " + std::to_string(i + 1) + ": score " + std::to_string(v) +
                               " is not a dosage; scores must be 0 to 4, or 9 for missing";
            // A 5 gets an extra hint to write missing scores as 9.
            if (v == 5) line += " (5 is not a missing-value code here: write missing scores as 9)";
            return line;
        }
    }
    // An empty string means every score is valid.
    return {};
}
