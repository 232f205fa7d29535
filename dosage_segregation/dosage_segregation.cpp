// dosage_segregation: the segregation test with double reduction for every marker of a
// dosage marker file, one significance per marker.
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "free_form.h"
#include "marker_files.h"
#include "record_layout.h"
#include "segregation_test.h"
#include "text_files.h"

namespace {

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: dosage_segregation   (no arguments: the run is a dialogue)\n"
    "\n"
    "The segregation test with double reduction for every marker of a dosage marker file.\n"
    "Asks: the stem of the input file.\n"
    "Reads STEM.loc. Writes STEM.out.\n";

}  // namespace

int main(int argc, char** argv) {
    check_dialogue_arguments(argc, argv, "dosage_segregation", usage);

    std::string stem = ask_stem("Input file stem (file.loc)", 60, {".loc"});
    in_file* loc = open_input(3, file_name(stem, ".loc"));
    out_file* out = open_output(4, file_name(stem, ".out"));

    marker_scores data = read_dosage_marker_file(loc);
    const int n = data.individual_count;
    write_free(out, data.individual_count, data.marker_count);

    static const record_layout marker_line = parse_layout("A, F9.4");
    std::vector<int> column(n);
    for (int m = 0; m < data.marker_count; ++m) {
        int p1 = data.p1_dosage[m];
        int p2 = data.p2_dosage[m];
        column.assign(data.scores.begin() + static_cast<long>(m) * n,
                      data.scores.begin() + static_cast<long>(m + 1) * n);
        recode_to_low_allele(p1, p2, column.data(), n);

        // A parent that is missing (or not a dosage at all) leaves nothing to test against.
        double p = not_testable;
        if (testable_parents(p1, p2))
            p = segregation_search(tabulate_observed(column.data(), n), p1, p2).p;
        write_record(out, marker_line, {data.marker_name[m], p});
    }
    close_all();
    return 0;
}
