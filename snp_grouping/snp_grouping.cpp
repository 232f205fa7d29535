// snp_grouping: chi-square tests of independence between the scores of every pair of SNP
// markers, turned into distances and clustered by average linkage into the number of linkage
// groups that the user asks for; the report goes to <stem>.SNPchi.
#include <algorithm>
#include <string>
#include <vector>

#include "average_linkage.h"
#include "command_line.h"
#include "console.h"
#include "free_form.h"
#include "grouping_report.h"
#include "marker_files.h"
#include "marker_pair_tests.h"
#include "parental_listing.h"
#include "record_layout.h"
#include "text_files.h"

namespace {

// Asks until the answer lies between 1 and the number of markers (1 when there is none).
int ask_group_count(int marker_count) {
    const int most = std::max(marker_count, 1);
    for (;;) {
        say("Input number of groups");
        int count = 0;
        read_free(console_input(), count);
        if (count >= 1 && count <= most) {
            write_free(console_output(), "Number of groups ", count);
            return count;
        }
        say("Number of groups must be between 1 and " + std::to_string(most));
    }
}

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: snp_grouping   (no arguments: the run is a dialogue)\n"
    "\n"
    "Chi-square tests of independence of every pair of SNP markers, turned into distances and\n"
    "clustered by average linkage into the number of linkage groups you ask for.\n"
    "Asks: the stem of the input file (up to 12 characters), then the number of groups.\n"
    "Reads STEM.SNPloc. Writes STEM.SNPchi.\n";

}  // namespace

int main(int argc, char** argv) {
    check_dialogue_arguments(argc, argv, "snp_grouping", usage);

    const std::string stem = ask_stem("Input file name (file.SNPloc, max 12 characters)", 12, {".SNPloc"});
    in_file* input = open_input(3, file_name(stem, ".SNPloc"));
    out_file* report = open_output(4, file_name(stem, ".SNPchi"));

    const marker_scores data = read_snp_marker_file(input);
    const int n = data.marker_count;
    static const record_layout maximum_record = parse_layout("A, I");
    write_record(console_output(), maximum_record, {"maximum: ", 2 * n});
    reject_scores_outside_table(data, input);
    write_parental_listing(report, data);

    // Probabilities of independence, then distances in place: triangle of n*(n-1)/2 cells.
    std::vector<double> distance = test_marker_pairs(data);
    for (double& d : distance) d = marker_distance(d);

    const int group_count = ask_group_count(n);
    std::vector<merge_step> merge_list;
    std::vector<int> group_label;
    average_linkage(n, distance, group_count, 1.0, merge_list, group_label, console_output());

    write_merge_list(report, merge_list);
    write_group_blocks(report, data, group_count, group_label);
    write_final_grouping(report, data, group_label);
    close_all();
    return 0;
}
