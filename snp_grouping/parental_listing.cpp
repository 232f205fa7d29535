// The listing of every marker's parental scores, and the check of the scores' code table.
#include "parental_listing.h"

#include "free_form.h"
#include "record_layout.h"
#include "stop.h"

void write_parental_listing(out_file* out, const marker_scores& data) {
    static const record_layout parent_record = parse_layout("I6, 2X, A, 2X, I1, 4X, I1");
    write_free(out, "Parental phenotypes");
    for (int m = 0; m < data.marker_count; ++m)
        write_record(out, parent_record, {m + 1, data.marker_name[m], data.p1_dosage[m], data.p2_dosage[m]});
}

void reject_scores_outside_table(const marker_scores& data, const in_file* file) {
    const std::string fault = find_snp_score_fault(data);
    if (!fault.empty()) stop_with_message(fault + ", file " + full_path(file->path));
}
