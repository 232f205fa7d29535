// qtl_models: simple genetic models fitted to the 36 QTL genotype means of chosen traits,
// ranked by the Schwarz information criterion.
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "free_form.h"
#include "model_catalogue.h"
#include "model_dialogue.h"
#include "model_report.h"
#include "qtl_files.h"
#include "simple_model_analysis.h"
#include "text_files.h"

namespace {

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: qtl_models   (no arguments: the run is a dialogue)\n"
    "\n"
    "80 simple genetic models fitted to the 36 QTL genotype means of a trait, ranked by the\n"
    "Schwarz information criterion.\n"
    "Asks: the stem of the model input file (up to 12 characters), a trait, then whether to\n"
    "analyse another trait (y/n).\n"
    "Reads STEM.qmm. Writes STEMqmm.out.\n";

}  // namespace

int main(int argc, char** argv) {
    check_dialogue_arguments(argc, argv, "qtl_models", usage);

    // The stem may be up to 12 characters; the input is STEM.qmm and the report is the stem
    // followed directly by "qmm.out", so stem "ties" gives "tiesqmm.out".
    const std::string stem = ask_stem("Input file name (.qmm),max 12 characters", 12, {".qmm"});
    in_file* input = open_input(3, file_name(stem, ".qmm"));
    out_file* report = open_output(7, file_name(stem, "qmm.out"));

    const model_input data = read_model_input_file(input);
    const int nt = data.trait_count;
    write_model_input_echo(report, data);
    // The homologue indicators depend only on the genotype table, so they are built once and
    // shared by every trait analysed in the run.
    const homologue_indicators h = make_homologue_indicators(data.homologues);
    list_traits(data.trait_name);

    std::vector<double> means(genotype_count);
    for (;;) {
        const int k = ask_integer_in_range("Which trait for simple model?", 3, "Trait number", 1, nt);
        // Means are stored genotype by genotype with nt traits each, so trait k of genotype g sits
        // at g*nt+k-1; for nt=2, k=2, g=3 that is index 7.
        for (int g = 0; g < genotype_count; ++g) means[g] = data.means[g * nt + k - 1];
        analyse_trait(report, h, means.data(), data.trait_name[k - 1]);
        const std::string again = ask_text("Analyse another trait (y/n)?", 1);
        // Only an exact lowercase "y" continues; "Y", "n" or anything else ends the run.
        if (again != "y") break;
        // The "y" answer goes to the report as a record, ahead of the next trait's section.
        write_free(report, again);
    }
    close_all();
    return 0;
}
