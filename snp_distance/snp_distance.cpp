// snp_distance: the distances 1 - 10^(-2p) of every pair of SNP markers, p the chi-square
// probability of independence of their scores, computed on all cores and written as a
// lower-triangle matrix (<stem>.distmatrix) with the parental scores (<stem>.parphen).
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "distance_matrix_file.h"
#include "marker_files.h"
#include "marker_pair_tests.h"
#include "parallel_pair_tests.h"
#include "parental_listing.h"
#include "text_files.h"

namespace {

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: snp_distance   (no arguments: the run is a dialogue)\n"
    "\n"
    "The chi-square distances of every pair of SNP markers as a lower-triangle matrix for outside\n"
    "tools, and the parental scores.\n"
    "Asks: the stem of the input file (up to 12 characters).\n"
    "Reads STEM.SNPloc. Writes STEM.distmatrix and STEM.parphen. Runs on all cores.\n";

}  // namespace

int main(int argc, char** argv) {
    check_dialogue_arguments(argc, argv, "snp_distance", usage);

    const std::string stem = ask_stem("Input file name (file.SNPloc, max 12 characters)", 12, {".SNPloc"});
    in_file* input = open_input(3, file_name(stem, ".SNPloc"));
    out_file* matrix = open_output(4, file_name(stem, ".distmatrix"));
    out_file* parental = open_output(5, file_name(stem, ".parphen"));

    const marker_scores data = read_snp_marker_file(input);
    reject_scores_outside_table(data, input);
    write_parental_listing(parental, data);

    // Probabilities of independence, then distances in place: triangle of n*(n-1)/2 cells.
    std::vector<double> distance = test_marker_pairs_parallel(data, console_output());
    for (double& d : distance) d = marker_distance(d);

    write_distance_matrix(matrix, data, distance);
    close_all();
    return 0;
}
