// qtl_permutation: the maximum LOD of one trait over the linkage group for random permutations
// of its values, as a significance threshold for interval mapping.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "free_form.h"
#include "permutation_file.h"
#include "permutation_scan.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "record_layout.h"
#include "text_files.h"
#include "trait_permutations.h"

namespace {

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: qtl_permutation   (no arguments: the run is a dialogue)\n"
    "\n"
    "The maximum LOD of one trait over the linkage group for random permutations of its values:\n"
    "significance thresholds for the interval-mapping scan.\n"
    "Asks: the stem A of the mapped-genotype file and the stem B of the trait file (up to 12\n"
    "characters each), the trait, the number of permutations (0 to 500) and a seed.\n"
    "Reads A.maploc and B.qua. Writes the scans to the console, and the maxima of trait k with their\n"
    "90%, 95% and 99% thresholds to A_B_k.perm.\n";

}  // namespace

int main(int argc, char** argv) {
    // With no arguments the run goes on to the dialogue below; the usage text is what
    // check_dialogue_arguments is given for the help request.
    check_dialogue_arguments(argc, argv, "qtl_permutation", usage);

    const std::string stem_a = ask_stem("Input file name (.maploc),max 12 characters", 12, {".maploc"});
    const std::string stem_b = ask_stem("Input trait file name (.qua),max 12 characters", 12, {".qua"});
    in_file* marker_in = open_input(3, file_name(stem_a, ".maploc"));
    in_file* trait_in = open_input(5, file_name(stem_b, ".qua"));

    const mapped_genotypes markers = read_mapped_genotype_file(marker_in);
    // The map order is checked before the trait file is read, so the scan later works on a map
    // that has passed this check.
    check_map_order(markers, marker_in->unit, marker_in->path);
    const int ni = markers.individual_count;
    const trait_data traits = read_trait_file(trait_in, 20, ni);
    note_extra_trait_groups(trait_in, traits.trait_count, ni);
    note_names_disagreement(marker_in->path, trait_in->path);
    const int nt = traits.trait_count;

    // The trait number is one-based and bounded by the file's trait count, so k - 1 below is
    // always a valid column.
    const int k = ask_integer_in_range("Which trait for permutation test?", 3, "Trait number", 1, nt);
    // Zero permutations is allowed: nothing is scanned, the console lists "lod" alone, and the
    // results file gets NA thresholds.
    const int np = ask_integer_in_range("How many permutations (maximum 500)?", 4, "Number of permutations", 0, 500);
    const int seed = ask_integer_in_range("Input seed between 0 and 2147483646", 11, "Seed", 0, 2147483646);
    // the results file is named for the trait too, so the permutations of every trait can stand side by side
    out_file* results_out =
        open_output_staged(7, file_name(stem_a, "_") + file_name(stem_b, "_") + std::to_string(k) + ".perm");

    const genotype_model model = compute_genotype_model(markers);
    std::vector<double> values(ni);
    // Trait values are individual-major, nt per individual. For example, with nt = 3 and k = 2,
    // individual 4 is read from index 4 * 3 + 1 = 13.
    for (int i = 0; i < ni; ++i) values[i] = traits.values[static_cast<std::size_t>(i) * nt + k - 1];
    // The result holds np vectors of ni values each, one after another, which is the layout
    // permutation_maxima reads.
    const std::vector<double> permuted = make_trait_permutations(values, np, static_cast<std::int32_t>(seed));

    out_file* console = console_output();
    std::vector<double> maxima(np);
    permutation_maxima(model.grid, model.tables, permuted.data(), np, console, maxima.data());

    // The layout is parsed once. F8.2 gives each maximum eight characters with two decimals, such
    // as "    1.15".
    static const record_layout lod_record = parse_layout("F8.2");
    write_free(console, "lod");
    for (double lod : maxima) write_record(console, lod_record, {lod});

    permutation_results results{.trait = k, .trait_name = traits.trait_name[k - 1], .seed = seed, .maxima = maxima};
    // This strips trailing blanks. For a name of only blanks, find_last_not_of gives npos, and
    // npos + 1 wraps to 0, so the whole name is erased.
    results.trait_name.erase(results.trait_name.find_last_not_of(' ') + 1);
    // Each threshold is taken from the unrounded maxima, not from the two-decimal console listing.
    for (std::size_t l = 0; l < threshold_levels.size(); ++l)
        results.thresholds[l] = permutation_threshold(maxima, threshold_levels[l]);
    write_permutation_file(results_out, results);
    close_all();
    return 0;
}
