// qtl_allele_pair: the additive model of two parental homologues that the user chooses, fitted
// to the 36 QTL genotype means of one trait.
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "free_form.h"
#include "least_squares.h"
#include "model_catalogue.h"
#include "model_dialogue.h"
#include "model_fit.h"
#include "model_report.h"
#include "qtl_files.h"
#include "text_files.h"

namespace {

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: qtl_allele_pair   (no arguments: the run is a dialogue)\n"
    "\n"
    "The additive model of two parental homologues that you choose.\n"
    "Asks: the stem of the model input file (up to 12 characters), a trait and two different\n"
    "homologues (1 to 8).\n"
    "Reads STEM.qmm. Writes STEMqmm_add.out.\n";

}  // namespace

int main(int argc, char** argv) {
    check_dialogue_arguments(argc, argv, "qtl_allele_pair", usage);

    const std::string stem = ask_stem("Input file name (.qmm),max 12 characters", 12, {".qmm"});
    // Units 3 and 7 number the input and the report, and close_all at the end closes both: stem
    // two_traits reads two_traits.qmm and writes two_traitsqmm_add.out.
    in_file* input = open_input(3, file_name(stem, ".qmm"));
    out_file* report = open_output(7, file_name(stem, "qmm_add.out"));

    const model_input data = read_model_input_file(input);
    const int nt = data.trait_count;
    write_model_input_echo(report, data);
    list_traits(data.trait_name);

    // The trait number is 1-based and bounded by the traits read from the file, so k - 1 indexes
    // the names and the means below.
    const int k = ask_integer_in_range("Which trait for simple model?", 3, "Trait number", 1, nt);
    const int a = ask_integer_in_range("Choose first allele (1-8)", 3, "Allele number", 1, 8);
    int b = ask_integer_in_range("Choose second allele (1-8)", 3, "Allele number", 1, 8);
    // Asks again until the second homologue differs from the first; the order chosen is kept, so 5
    // then 1 gives the label H5+H1.
    while (b == a) {
        say("Second allele must be different from first");
        b = ask_integer_in_range("Choose second allele (1-8)", 3, "Allele number", 1, 8);
    }

    const model_spec model = additive_pair_model(a, b);
    // Room for three design columns per genotype; fit_model is given the model's own column count.
    double design[genotype_count * 3];
    model_design(model, make_homologue_indicators(data.homologues), design);
    std::vector<double> means(genotype_count);
    // The means are genotype-major with nt traits per genotype: with nt = 2 and k = 2, genotype 3
    // is read from index 3 * 2 + 1 = 7.
    for (int g = 0; g < genotype_count; ++g) means[g] = data.means[g * nt + k - 1];
    lsq_engine engine;
    const model_fit fit = fit_model(design, model_columns(model), means.data(), engine);

    // The coefficient block comes first, then a blank line, the trait's name and the header of the
    // one-line summary of adjusted R^2 and SIC.
    write_coefficient_block(report, model.label, term_labels(model), fit);
    write_free(report);
    write_free(report, "For display  ", data.trait_name[k - 1]);
    write_free(report, "Model     Adj R^2   SIC");
    write_model_summary(report, model.label, fit);
    close_all();
    return 0;
}
