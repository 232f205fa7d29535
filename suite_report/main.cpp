// suite_report: figures (SVG) and one report page drawn from the outputs that the suite's
// programs left in a folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "command_line.h"
#include "report_contents.h"
#include "stop.h"

namespace {

const char* usage =
    "usage: suite_report [--title TEXT] DIR\n"
    "\n"
    "Finds the outputs of the suite's programs in DIR and draws what they allow into DIR/figures/*.svg,\n"
    "with one page, DIR/report.html, that shows them with each step's key numbers:\n"
    "  P_scan.tsv + P_thresholds.tsv (+ P_peaks.tsv, P_qtl.tsv, P_models.tsv)   of qtl_genome --out P:\n"
    "                            every trait's LOD along all groups with the genome-wide thresholds, the QTL\n"
    "                            of its multiple-QTL model (or its peaks) and their homologue effects\n"
    "  *.mapout                  each group's markers, length and largest gap; all maps side by side\n"
    "  *Lodprof.out (+ *.perm)   LOD profile of every trait, 95% permutation threshold, 1.5-LOD support interval\n"
    "  *.map                     each linkage map with every marker's phase in both parents and the QTLs found\n"
    "  *.SNPpwd + *.map          pairwise recombination fractions and LODs of each map's markers\n"
    "  *.SNPchi                  the average-linkage grouping tree\n"
    "  *qmm.out, *qmm_add.out    the best model of each trait\n"
    "What is absent is left out, with a line on the console saying so.\n"
    "\n"
    "Options:\n"
    "  --title TEXT   heading of the page (default: Linkage and QTL mapping report)\n"
    "  --help         this text\n"
    "  --version      the suite's version\n";

}  // namespace

int main(int argc, char** argv) {
    // options
    static const known_option known_options[] = {{"title", true}};
    const command_options options = parse_command_line(argc, argv, "suite_report", known_options, usage, 1, 1);
    report_contents report;
    report.folder = options.positional[0];
    report.title = option_text(options, "title", "Linkage and QTL mapping report");
    std::error_code error;
    // The error_code overload reports failure through its return value instead of throwing, so a
    // path that does not exist or cannot be read ends the run with a message.
    if (!std::filesystem::is_directory(report.folder, error))
        stop_with_message("suite_report: " + report.folder + " is not a folder");

    // read
    collect_genome_runs(report);
    // Each collector reads its own kinds of file into report; match_qtl_results runs only after
    // all of them have filled it.
    collect_map_reports(report);
    collect_maps(report);
    collect_pairwise(report);
    collect_trees(report);
    collect_lod_profiles(report);
    collect_permutations(report);
    collect_model_reports(report);
    match_qtl_results(report);

    // draw
    const std::string figures = report.folder + "/figures";
    // create_directories raises no error when the folder already exists, so running the program
    // again reuses figures/.
    std::filesystem::create_directories(figures, error);
    if (error) stop_with_message("suite_report: cannot make the folder " + figures + ": " + error.message());
    draw_figures(report, figures);

    // write
    const std::string page = report.folder + "/report.html";
    write_text_output(page, report_page(report));

    // The summary gives the number of figures drawn, then one line for each note of what was left
    // out.
    std::printf("suite_report: %zu figure(s) in %s, page %s\n", report.figures.size(), figures.c_str(), page.c_str());
    for (const std::string& note : report.notes) std::printf("  left out: %s\n", note.c_str());
    return 0;
}
