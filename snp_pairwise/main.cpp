// snp_pairwise: recombination fraction, LOD and the most likely phase of both parents for
// every pair of SNP markers of a full-sib family, optionally after dropping duplicate markers.
#include <string>

#include "command_line.h"
#include "console.h"
#include "duplicate_exclusion.h"
#include "free_form.h"
#include "kept_markers.h"
#include "marker_files.h"
#include "marker_preparation.h"
#include "pair_analysis.h"
#include "pair_configurations.h"
#include "pair_loop.h"
#include "pair_summary_file.h"
#include "stop.h"
#include "text_files.h"
#include "thread_reports.h"

namespace {

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: snp_pairwise   (no arguments: the run is a dialogue)\n"
    "\n"
    "Recombination fraction, LOD and the most likely phase of both parents for every pair of\n"
    "SNP markers of a tetraploid full-sib family, optionally after dropping duplicate markers.\n"
    "Asks: the stem of the input file (up to 15 characters), whether to write full output (y/n)\n"
    "and, after reading, whether to exclude duplicate and near-duplicate markers (y/n).\n"
    "Reads STEM.SNPloc. Writes STEM.SNPout, STEM.SNPpwd, STEM.SNPfullout (full output) and\n"
    "per-thread reports merged into STEM.SNPout. Runs on all cores (OMP_NUM_THREADS).\n";

}  // namespace

int main(int argc, char** argv) {
    // This runs before any question is asked, so the dialogue starts only when the arguments allow
    // it.
    check_dialogue_arguments(argc, argv, "snp_pairwise", usage);

    // Dialogue
    const std::string stem = ask_stem("Input file name (.SNPloc),max 15 characters", 15, {".SNPloc"});
    // This answer decides whether the .SNPfullout file is opened and whether each pair's detailed
    // records are written.
    const bool full_output = ask_yes_no("Write full output (y/n)?");

    // Open
    in_file* input = open_input(3, file_name(stem, ".SNPloc"));
    // Units 8 and 10 are thread 0's report and full files. Thread t opens 8 + 3t and 10 + 3t, so
    // thread 1 uses 11 and 13, and unit 9 stays the summary.
    out_file* report = open_output(8, file_name(stem, ".SNPout"));
    out_file* summary = open_output(9, file_name(stem, ".SNPpwd"));
    out_file* full = full_output ? open_output(10, file_name(stem, ".SNPfullout")) : nullptr;

    // Read; scores outside the code table would index past the model's tables
    const marker_scores data = read_snp_marker_file(input);
    // An empty string means no fault was found. Any fault stops the run before a marker is
    // analysed.
    const std::string fault = find_snp_score_fault(data);
    if (!fault.empty()) stop_with_message(fault + ", file " + full_path(input->path));
    // The listing covers every input marker, before any are excluded.
    if (full) write_marker_listing(full, data);

    // Markers to analyse
    const bool exclude = ask_yes_no("Exclude duplicate and near-duplicate markers (y/n)?");
    // The duplicate messages go to .SNPout ahead of every pair record.
    kept_markers kept = copy_kept_markers(data, exclude ? exclude_duplicate_markers(data, report) : keep_all_markers(data));
    // The segregation test must come before the pair loop, because pair headings read each
    // marker's genotype and probability.
    test_kept_markers(kept, full);
    write_free(console_output(), "Remaining number of loci: ", kept.count);
    if (full) {
        write_free(full);
        write_free(full, "Pairwise analyses");
    }

    // Pairs
    write_pair_count(summary, kept.count);
    // The catalogue is built once and shared read-only through the context by every thread.
    const configuration_catalogue catalogue = build_configuration_catalogue();
    const pair_context context{&kept, &catalogue, full_output};
    // Thread 0 writes straight into report and full. The files of threads 1 and up are appended to
    // report after the loop has closed them.
    const int threads = run_pair_loop(context, stem, thread_files{report, full}, summary);
    for (int t = 1; t < threads; ++t) append_thread_report(report, 11, thread_file_name(stem, t, ".SNPout"));

    // This closes the files still open, including report and summary.
    close_all();
    return 0;
}
