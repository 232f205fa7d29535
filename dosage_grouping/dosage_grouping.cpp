// dosage_grouping: sorts the dosage markers of a family into classes by their parental dosages,
// tests their segregation, groups each parent's simplex markers and tests them for linkage with
// the other classes.
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "free_form.h"
#include "linkage_tests.h"
#include "marker_classes.h"
#include "marker_files.h"
#include "record_layout.h"
#include "segregation_test.h"
#include "simplex_grouping.h"
#include "text_files.h"

namespace {

// The "A, I" layout, text then integer, is parsed once on the first call; each call writes one
// console record.
void progress(std::string_view text, int value) {
    static const record_layout line = parse_layout("A, I");
    write_record(console_output(), line, {text, value});
}

// The three linkage sections of one parent, each under its title in the report.
void linkage_sections(out_file* report, out_file* pair_file, int parent, int individual_count,
                      const class_list& simplex, const class_list& duplex, const class_list& double_simplex_list,
                      const class_list& linked_others, int nwork) {
    const std::string p = std::to_string(parent);
    // Progress values climb through a run: with nwork 40, parent 1 reports 240, 340 and 440 and
    // parent 2 reports 540, 640 and 740, which is the total main announces as nwork + 700.
    const int base = parent == 1 ? 200 : 500;
    // One set of tables is shared by the three tests of this parent and starts fresh for the next.
    pair_tables tables;
    write_free(report);
    write_free(report, "Info for parent " + p + " tab");

    write_free(report);
    write_free(report, "Simplex-duplex linkages for parent " + p);
    two_by_three_linkage_test(report, individual_count, duplex_mode, simplex, duplex, tables);
    progress("position ", nwork + base);

    write_free(report);
    write_free(report, "Simplex-double simplex linkages for parent " + p);
    two_by_three_linkage_test(report, individual_count, double_simplex_mode, simplex, double_simplex_list, tables);
    progress("position ", nwork + base + 100);

    const std::string other_title = "Other linkages to simplex markers for parent " + p;
    write_free(report);
    write_free(report, other_title);
    // Only parent 2's section is titled in the pair file.
    if (parent == 2) {
        write_free(pair_file);
        write_free(pair_file, other_title);
    }
    contingency_linkage_test(report, pair_file, individual_count, simplex, linked_others, tables);
    progress("position ", nwork + base + 200);
}

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: dosage_grouping   (no arguments: the run is a dialogue)\n"
    "\n"
    "Marker classes from the parental dosages, fault checks, a segregation test with double\n"
    "reduction, linkage of simplex markers with the other classes and single-linkage groups of\n"
    "each parent's simplex markers.\n"
    "Asks: the stem of the input file.\n"
    "Reads STEM.loc. Writes STEM.out, STEM.p1m, STEM.p2m, STEM.bpm and STEM.modloc.\n";

}  // namespace

int main(int argc, char** argv) {
    check_dialogue_arguments(argc, argv, "dosage_grouping", usage);

    // Dialogue and files.
    std::string stem = ask_stem("Input file stem (file.loc)", 60, {".loc"});
    // The input is opened first, so a missing or unreadable .loc stops the run before any output
    // file is created or emptied.
    in_file* loc = open_input(3, file_name(stem, ".loc"));
    out_file* report = open_output(4, file_name(stem, ".out"));
    out_file* p1_file = open_output(5, file_name(stem, ".p1m"));
    out_file* p2_file = open_output(7, file_name(stem, ".p2m"));
    out_file* pair_file = open_output(8, file_name(stem, ".bpm"));
    out_file* modloc = open_output(9, file_name(stem, ".modloc"));

    // Read.
    marker_scores data = read_dosage_marker_file(loc);
    const int n = data.individual_count;
    // Both outputs start with the individual and marker counts as read.
    write_free(report, data.individual_count, data.marker_count);
    write_free(modloc, data.individual_count, data.marker_count);
    const dosage_layouts layouts = make_dosage_layouts(n);

    // Per-marker loop: recoding, fault checks, segregation test, classification.
    class_list lists[list_count];
    std::vector<std::string> kept_names;
    // Reused for every marker, each holding n scores.
    std::vector<int> column(n), stored(n);
    field_buffer values;
    for (int m = 0; m < data.marker_count; ++m) {
        const int number = m + 1;
        const std::string& name = data.marker_name[m];
        int p1 = data.p1_dosage[m];
        int p2 = data.p2_dosage[m];
        // Scores are stored marker by marker: with n 200, marker m 3 takes entries 600 to 799; the
        // long cast keeps m * n from overflowing int.
        column.assign(data.scores.begin() + static_cast<long>(m) * n,
                      data.scores.begin() + static_cast<long>(m + 1) * n);
        // Recoding works in place on p1, p2 and the column copy, and everything after uses the
        // recoded values.
        recode_to_low_allele(p1, p2, column.data(), n);
        observed_classes observed = tabulate_observed(column.data(), n);
        const int missing = n - observed.scored_count;

        write_marker_heading(report, number, name, p1, p2, missing);
        marker_fault fault = find_marker_fault(p1, p2, column.data(), n);
        // A faulty marker gets its heading and fault message only: it is not kept, not counted in
        // nwork and not written to modloc.
        if (fault != fault_none) {
            write_marker_fault(report, fault, number, name);
            continue;
        }
        // Kept markers include those whose segregation test fails below, so nwork counts every
        // marker that passed the fault checks.
        kept_names.push_back(name);

        segregation_result result = segregation_search(observed, p1, p2);
        write_segregation_report(report, pair_file, name, p1, p2, observed, result);
        // Any status other than OK leaves the marker out of modloc and the class lists.
        if (std::string_view(result.status) != "OK") continue;

        class_row row = classify_marker(p1, p2);
        stored_dosages(row, column.data(), n, stored.data());
        values.clear();
        values.emplace_back(name);
        // Other markers carry both parental dosages, class markers their configuration, and the
        // layout chosen below matches.
        if (row.list == other_markers) {
            values.emplace_back(p1);
            values.emplace_back(p2);
        } else {
            values.emplace_back(row.configuration);
        }
        add_dosages(values, stored.data(), n);
        values.emplace_back(result.status);
        values.emplace_back(result.p);
        values.emplace_back(result.alpha);
        write_record(modloc, row.list == other_markers ? layouts.modloc_other : layouts.modloc_class, values);

        // The modloc line is written whatever the p value; only a p above the class threshold puts
        // the marker on its list, and the other class also keeps its dosages and p.
        if (result.p > row.threshold) {
            class_list& list = lists[row.list];
            append_entry(list, name, stored.data(), n);
            if (row.list == other_markers) {
                list.p1.push_back(p1);
                list.p2.push_back(p2);
                list.p.push_back(result.p);
            }
        }
    }
    const int nwork = static_cast<int>(kept_names.size());
    // The total and the first position go to the console before any list is written.
    progress("total: ", nwork + 700);
    progress("position ", 50);

    // Class lists.
    write_free(p1_file, "Nwork = ", nwork);
    write_list_section(p1_file, "Simplex markers from parent 1", " 1 0", lists[simplex_p1], n, layouts, values);
    write_list_section(p2_file, "Simplex markers from parent 2", " 0 1", lists[simplex_p2], n, layouts, values);
    write_list_section(p1_file, "Duplex markers from parent 1", " 2 0", lists[duplex_p1], n, layouts, values);
    write_list_section(p2_file, "Duplex markers from parent 2", " 0 2", lists[duplex_p2], n, layouts, values);
    write_list_section(pair_file, "Double simplex markers", " 1 1", lists[double_simplex], n, layouts, values);
    const class_list linked_others = write_other_markers(pair_file, lists[other_markers], n, layouts, values);

    // Grouping of each parent's simplex markers and the new names.
    std::vector<std::string> new_names1, new_names2;
    // Grouping needs more than two simplex markers; otherwise the new names stay empty and the
    // false flag goes to rename_kept_markers.
    const bool grouped1 = list_size(lists[simplex_p1]) > 2;
    const bool grouped2 = list_size(lists[simplex_p2]) > 2;
    if (grouped1)
        group_simplex_markers(pair_file, p1_file, 1, " 1 0", lists[simplex_p1], n, layouts, new_names1);
    if (grouped2)
        group_simplex_markers(pair_file, p2_file, 2, " 0 1", lists[simplex_p2], n, layouts, new_names2);
    rename_kept_markers(report, kept_names, {&lists[simplex_p1], &new_names1, grouped1},
                        {&lists[simplex_p2], &new_names2, grouped2});

    // Linkage of the simplex markers with the other classes.
    linkage_sections(report, pair_file, 1, n, lists[simplex_p1], lists[duplex_p1], lists[double_simplex],
                     linked_others, nwork);
    // Parent 2 after parent 1, so the progress values keep rising up to the announced total.
    linkage_sections(report, pair_file, 2, n, lists[simplex_p2], lists[duplex_p2], lists[double_simplex],
                     linked_others, nwork);

    // Writes out and closes every file, stopping on a write failure; the exit handler then finds
    // the lists empty.
    close_all();
    return 0;
}
