// Records of the pair summary file.
#include "pair_summary_file.h"

#include "free_form.h"
#include "record_layout.h"

// k is widened to long long so that k (k - 1) cannot overflow int for large counts; 40 kept
// markers give 40 · 39 / 2 = 780 pairs.
void write_pair_count(out_file* out, int kept_count) {
    const long long k = kept_count;
    write_free(out, kept_count, k * (k - 1) / 2);
}

void write_summary_row(out_file* out, const kept_markers& markers, int i, const pair_result* row) {
    // The layout is parsed once, on the first call, and then reused for every row.
    static const record_layout line =
        parse_layout("1X, A, 2X, A, 2X, F7.4, 2X, F10.2, A3, 2(2X, 4I1, 4I1), 2X, F7.4, 2X, F10.2");
    for (int j = i + 1; j < markers.count; ++j) {
        const pair_result& r = row[j - i - 1];
        // Pairs whose analysis chose no phase get no summary line at all.
        if (!r.analysed) continue;
        const std::uint8_t* p = r.phase;
        write_record(out, line,
                     {markers.name[i], markers.name[j], r.best_r, r.best_lod, " ; ", p[0], p[1], p[2], p[3], p[4], p[5],
                      p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15], r.lod_margin, r.second_r});
    }
}
