// qtl_interval: QTL genotype probabilities along one linkage group and interval mapping of every trait.
#include <new>
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "free_form.h"
#include "interval_output.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "snp_prob.h"
#include "stop.h"
#include "text_files.h"

namespace {

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: qtl_interval   (no arguments: the run is a dialogue)\n"
    "\n"
    "QTL genotype probabilities along the map and the interval-mapping scan of every trait: best\n"
    "position, LOD, percentage of variance and LOD profiles.\n"
    "Asks: the stem A of the mapped-genotype file and the stem B of the trait file (up to 12\n"
    "characters each).\n"
    "Reads A.maploc and B.qua. Writes A_BLodprof.out, A.rc5 and A_B.qmm.\n";

}  // namespace

int main(int argc, char** argv) {
    // Checks the arguments; the rest of the run is a dialogue asking for two stems of at most 12
    // characters.
    check_dialogue_arguments(argc, argv, "qtl_interval", usage);

    const std::string stem_a = ask_stem("Input file name (.maploc),max 12 characters", 12, {".maploc"});
    const std::string stem_b = ask_stem("Input trait file name (.qua),max 12 characters", 12, {".qua"});

    // Units 3 and 5 are the inputs; 7, 8 and 9 take the results, the .rc5 probabilities and the
    // .qmm model input.
    in_file* marker_in = open_input(3, file_name(stem_a, ".maploc"));
    in_file* trait_in = open_input(5, file_name(stem_b, ".qua"));
    out_file* results = open_output(7, file_name(stem_a, "_") + file_name(stem_b, "Lodprof.out"));
    out_file* probability_out = open_output(8, file_name(stem_a, ".rc5"));
    out_file* model_out = open_output(9, file_name(stem_a, "_") + file_name(stem_b, ".qmm"));
    // the model programs read the stem of this file, up to 12 characters
    const std::string model_stem = file_name(stem_a, "_") + file_name(stem_b, "");
    // A long stem only gives a note; the run goes on.
    if (model_stem.size() > 12)
        say("Note: qtl_models reads at most 12 characters of the stem " + model_stem);
    out_file* console = console_output();

    const qtl_genotype_tables tables = make_qtl_genotype_tables();

    const mapped_genotypes markers = read_mapped_genotype_file(marker_in);
    // Stops the run at the first marker whose position is lower than the one before, before any
    // echo is written.
    check_map_order(markers, marker_in->unit, marker_in->path);
    const int ni = markers.individual_count, nm = markers.marker_count;
    write_marker_echo(results, markers, true);

    // The trait file is read for the ni individuals of the marker file.
    const trait_data traits = read_trait_file(trait_in, 20, ni);
    note_extra_trait_groups(trait_in, traits.trait_count, ni);
    note_names_disagreement(marker_in->path, trait_in->path);
    write_trait_echo(results, traits);

    const hmm_map map = prepare_hmm_map(markers.position, recombination_fractions(markers.position));
    // The markers are echoed a second time, without the blank columns, after the map is prepared.
    write_marker_echo(results, markers, false);

    // Expected dosages are nm x 36, marker-major; each marker's table goes to the .rc5 file before
    // any individual.
    std::vector<int> dosages(static_cast<std::size_t>(nm) * qtl_genotype_count);
    for (int m = 0; m < nm; ++m) {
        int* d = &dosages[static_cast<std::size_t>(m) * qtl_genotype_count];
        marker_genotype_dosages(markers.phase[m], tables, d);
        write_marker_genotype_table(probability_out, m + 1, markers.phase[m], d);
    }

    genotype_grid grid;
    grid.individual_count = ni;
    grid.last_position = map.last_grid_position;
    try {
        // One block of probabilities per individual; when the allocation fails the run stops
        // through stop_out_of_memory.
        grid.probability.assign(static_cast<std::size_t>(ni) * grid.individual_stride(), 0.0);
    } catch (const std::bad_alloc&) {
        stop_out_of_memory();
    }
    const record_layout compatibility_record = compatibility_layout(nm);
    std::vector<unsigned char> compatibility(static_cast<std::size_t>(nm) * qtl_genotype_count);
    hmm_workspace work;
    for (int i = 0; i < ni; ++i) {
        write_free(probability_out, "Individual", i + 1);
        write_free(console, "Individual", i + 1);
        // Offset i with stride ni picks individual i's scores; the compatibility buffer and
        // workspace are overwritten for each individual.
        compatibility_table(nm, markers.scores.data() + i, ni, dosages.data(), compatibility.data());
        write_compatibility_records(probability_out, compatibility_record, tables, nm, compatibility.data());
        double* probabilities = grid.probability.data() + static_cast<std::size_t>(i) * grid.individual_stride();
        // Probabilities go straight into individual i's slice of the grid and are written to the
        // .rc5 file from there.
        genotype_probabilities(map, tables, compatibility.data(), work, probabilities);
        write_probability_block(probability_out, grid.last_position, probabilities);
    }
    // The averages need every individual's probabilities, so they follow the loop.
    write_average_weights(probability_out, grid);

    write_free(console, "Start QTL analysis - call SNPprob");
    // The filled grid, tables and traits go to the scan, which also gets the results, model and
    // console files.
    SNPprob(grid, tables, traits, results, model_out, console);
    close_all();
    return 0;
}
