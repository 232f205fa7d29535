// The clustering sections of the grouping report: merge list, group blocks, final grouping.
#include "grouping_report.h"

#include <string>

#include "free_form.h"
#include "record_layout.h"

// Steps are numbered from 1 in list order, so step s is the one whose cluster gets identifier n +
// s.
void write_merge_list(out_file* out, const std::vector<merge_step>& merge_list) {
    static const record_layout step_record = parse_layout("I6, 2X, F20.16, 2X, 2I6");
    write_free(out);
    write_free(out, "Average linkage clustering");
    int step = 0;
    for (const merge_step& s : merge_list) write_record(out, step_record, {++step, s.height, s.first, s.second});
}

void write_group_blocks(out_file* out, const marker_scores& data, int group_count,
                        const std::vector<int>& group_label) {
    static const record_layout count_record = parse_layout("I4, 4X, I4");
    // Parental scores, then one I2 field per individual.
    const int n = data.individual_count;
    // The layout is built on each call because its field count depends on the individual count;
    // with no individuals only the two parental fields remain.
    const record_layout score_record =
        parse_layout(n > 0 ? "2I2, " + std::to_string(n) + "(I2)" : std::string("2I2"));

    std::vector<std::vector<int>> members(group_count > 0 ? group_count : 0);
    // A label outside 1 .. group_count leaves its marker out of every block. Each group lists its
    // markers in increasing order.
    for (int m = 0; m < data.marker_count; ++m)
        if (group_label[m] >= 1 && group_label[m] <= group_count) members[group_label[m] - 1].push_back(m);

    std::vector<field> values;
    // values is reused for every marker and cleared before each one, so reserving n + 2 fields
    // once avoids regrowing it.
    values.reserve(static_cast<std::size_t>(n) + 2);
    for (int g = 1; g <= group_count; ++g) {
        const std::vector<int>& group = members[g - 1];
        write_free(out);
        write_free(out, "Linkage group ", g);
        write_record(out, count_record, {n, static_cast<int>(group.size())});
        for (int m : group) {
            write_free(out, data.marker_name[m]);
            values.clear();
            values.emplace_back(data.p1_dosage[m]);
            values.emplace_back(data.p2_dosage[m]);
            // Scores are stored marker by marker, n per marker.
            const int* score = data.scores.data() + static_cast<std::size_t>(m) * n;
            for (int k = 0; k < n; ++k) values.emplace_back(score[k]);
            write_record(out, score_record, values);
        }
    }
}

// group_label must hold data.marker_count entries.
void write_final_grouping(out_file* out, const marker_scores& data, const std::vector<int>& group_label) {
    static const record_layout marker_record = parse_layout("1X, I5, 2X, A30, 4X, I3");
    write_free(out);
    write_free(out, "Final grouping");
    for (int m = 0; m < data.marker_count; ++m)
        write_record(out, marker_record, {m + 1, data.marker_name[m], group_label[m]});
}
