// qtl_genome: interval mapping of every trait on every linkage group of a family in one run,
// with genome-wide permutation thresholds and LOD support intervals.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "genome_output.h"
#include "genome_peaks.h"
#include "genome_permutations.h"
#include "genome_qtl_model.h"
#include "genome_qtl_output.h"
#include "genome_qtl_search.h"
#include "genome_scan.h"
#include "input_checks.h"
#include "permutation_blocks.h"
#include "permutation_threshold.h"
#include "plain_text.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "stop.h"
#include "text_files.h"
#include "weighted_regression.h"

namespace {

// Prefix of every message this program stops with, through stop_with_message and usage_error
// alike.
constexpr std::string_view program = "qtl_genome";
// Handed to parse_command_line together with options_accepted; the options it describes must match
// that table and the checks in main.
constexpr std::string_view usage =
    "usage: qtl_genome [options] TRAITS.qua MAPLOC...\n"
    "Interval mapping of every trait on every linkage group of one family (the mapped-genotype\n"
    "files of qtl_prepare, the same individuals in the same order), with genome-wide thresholds\n"
    "from permutations of the trait values and 1.5-LOD support intervals; then, for every trait, a\n"
    "model of all its QTL at once (forward selection, refinement and backward elimination). The\n"
    "trait file must hold the maps' individuals: the same number, and the same names where\n"
    "STEM_individuals.tsv of dosage_import lists them for both; otherwise the run stops.\n"
    "\n"
    "options:\n"
    "  --permutations N   permutations per trait (default 1000; 0 = none)\n"
    "  --seed N           seed of the permutations, 0 to 2147483646 (default 1); the same seed\n"
    "                     gives the same results with any number of threads\n"
    "  --traits NAMES     comma-separated trait names (default: every trait of the file)\n"
    "  --out PREFIX       output prefix (default: the trait file's name without its extension)\n"
    "  --single           the single-QTL scan only: no multiple-QTL models\n"
    "  --max-qtl N        QTL of a model at most (default 10)\n"
    "  --penalty X        LOD per QTL taken from a model's LOD to choose among models (default:\n"
    "                     each trait's genome-wide 95% threshold; needed with --permutations 0)\n"
    "  --window CM        least distance between two QTL of one group (default 10)\n"
    "  --permutation-block I/N\n"
    "                     run only block I of N of the permutations (1 <= I <= N; block I holds\n"
    "                     permutations floor((I-1)P/N)+1 to floor(IP/N) of the one stream of --seed)\n"
    "                     and write only PREFIX_maxima_I_of_N.tsv, for jobs on several machines\n"
    "  --merge-blocks N   read PREFIX_maxima_1_of_N.tsv .. PREFIX_maxima_N_of_N.tsv (same traits,\n"
    "                     --permutations and --seed) instead of permuting, and write every file as\n"
    "                     one run without blocks would, byte for byte\n"
    "  --help, --version\n"
    "\n"
    "writes PREFIX_scan.tsv (LOD of every trait at every group and position), PREFIX_thresholds.tsv,\n"
    "PREFIX_peaks.tsv (best position of each group, support interval, above the 95% threshold)\n"
    "and PREFIX_genome.txt (summary); unless --single, PREFIX_qtl.tsv (the QTL of each trait's model,\n"
    "with support intervals and homologue effects) and PREFIX_models.tsv (the search path).\n"
    "Every trait gets the same shuffles of the individuals. Threads: OMP_NUM_THREADS.\n";
// Each entry pairs an option's name with whether it takes a value: only --single is a bare flag,
// and every other option reads the following word as its value.
constexpr known_option options_accepted[] = {{"permutations", true},      {"seed", true},    {"traits", true},
                                            {"out", true},               {"single", false}, {"max-qtl", true},
                                            {"penalty", true},           {"window", true},  {"permutation-block", true},
                                            {"merge-blocks", true}};

// Names are read up to this length (and shown without trailing blanks).
constexpr int trait_name_length = 60;

// The file name without its folder and its last extension.
std::string file_stem(const std::string& path) {
    // Only '/' counts as a folder separator. With the folder and last extension removed,
    // "data/f1.map.qua" gives "f1.map".
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A dot at position 0 is kept as part of the name, so ".qua" stays ".qua" rather than becoming
    // an empty stem.
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Splits on commas, trims blanks around each item and drops items left empty, so " a, ,b," gives
// {"a", "b"} and an empty text gives no names.
std::vector<std::string> comma_list(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // The test is <= and not <, so the piece after the last comma is still read; start then passes
    // the end because end + 1 > size.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = std::string(trim_blanks(std::string_view(text).substr(start, end - start)));
        if (!item.empty()) items.push_back(item);
        start = end + 1;
    }
    return items;
}

// Every group must hold the family of the first: the same number of individuals.
void check_same_family(const std::vector<mapped_genotypes>& markers, const std::vector<std::string>& paths) {
    // Each later group is compared with the first one, and the first mismatch stops the run. An
    // empty list or a single group passes.
    for (std::size_t k = 1; k < markers.size(); ++k) {
        if (markers[k].individual_count == markers[0].individual_count) continue;
        stop_with_message(std::string(program) + ": " + paths[k] + " holds " +
                          std::to_string(markers[k].individual_count) + " individuals, " + paths[0] + " holds " +
                          std::to_string(markers[0].individual_count) +
                          "; the linkage groups must come from one family, the same individuals in the same order");
    }
}

// Trait numbers (from 0) of the names asked for, in the order asked, each once; all of the file's
// when none is asked for. A name not in the file stops the run.
std::vector<int> chosen_traits(const trait_data& traits, const std::vector<std::string>& names,
                               const std::string& trait_path) {
    std::vector<int> chosen;
    if (names.empty()) {
        for (int t = 0; t < traits.trait_count; ++t) chosen.push_back(t);
        return chosen;
    }
    for (const std::string& name : names) {
        // Names are compared with the trait names after their blanks are trimmed, and the first
        // trait with that name in the file is the one taken.
        int found = -1;
        for (int t = 0; t < traits.trait_count && found < 0; ++t)
            if (trim_blanks(traits.trait_name[t]) == name) found = t;
        if (found < 0) {
            std::string known;
            // The message lists every trait of the file, so a mistyped name can be corrected from
            // the message alone.
            for (int t = 0; t < traits.trait_count; ++t) known += (t ? ", " : "") + std::string(trim_blanks(traits.trait_name[t]));
            stop_with_message(std::string(program) + ": trait \"" + name + "\" is not in " + trait_path +
                              " (its traits: " + known + ")");
        }
        // A name given twice keeps only its first place, so the scan and the thresholds never run
        // twice for one trait.
        bool seen = false;
        for (int t : chosen) seen = seen || t == found;
        if (!seen) chosen.push_back(found);
    }
    return chosen;
}

// Why a trait's values show no evidence at any position, or "" when they can.
std::string trait_note(const std::vector<double>& values) {
    // Counts the values that are not missing. For example, 7 present values out of 100 give the
    // first note, whatever the values are.
    int count = 0;
    for (double v : values) count += !is_missing_trait(v);
    if (count < 8) return "fewer than 8 individuals have a value (" + std::to_string(count) + "): LOD 0 everywhere";
    // Checked only once at least 8 values are present, so that note takes priority over this one.
    if (values_without_evidence(values)) return "its values do not vary: LOD 0 everywhere";
    return {};
}

// The text is added to the console's pending record, and end_record finishes it as one line.
void say_line(out_file* console, const std::string& text) {
    console->pending += text;
    end_record(console);
}

// --permutation-block I/N as {I, N}; {0, 0} when not given.
struct block_choice {
    // Both fields are 0 when the option is absent; main tests blocks > 0 to tell a block run from
    // the others.
    int block = 0, blocks = 0;
};
block_choice permutation_block_option(const command_options& options) {
    const std::string text = option_text(options, "permutation-block", "");
    if (text.empty()) return {};
    const std::size_t slash = text.find('/');
    block_choice b;
    // Every malformed form ends in the same usage message: no slash, a part that is not a number,
    // an out-of-range number (std::out_of_range also derives from std::exception), or trailing
    // characters.
    try {
        std::size_t used_i = 0, used_n = 0;
        if (slash == std::string::npos) throw std::invalid_argument(text);
        b.block = std::stoi(text.substr(0, slash), &used_i);
        b.blocks = std::stoi(text.substr(slash + 1), &used_n);
        // stoi stops at the first character that is not part of a number, so the counts of
        // characters used catch trailing text. In "2/10x", used_n is 2 while 3 characters follow
        // the slash.
        if (used_i != slash || used_n != text.size() - slash - 1) throw std::invalid_argument(text);
    } catch (const std::exception&) {
        usage_error(program, "--permutation-block needs I/N, e.g. 2/10 (block 2 of 10), not '" + text + "'");
    }
    // Checked after parsing, so "0/3" and "4/3" get their own message rather than the format one.
    if (b.blocks < 1 || b.block < 1 || b.block > b.blocks)
        usage_error(program, "--permutation-block I/N needs 1 <= I <= N, not " + text);
    return b;
}

// Every trait's permutation maxima and thresholds: all traits permuted at once with the same
// shuffles, or (merge_blocks > 0) the maxima read from the files of the blocks of this run.
void permutation_thresholds(genome_run& run, const std::vector<const genotype_grid*>& grids,
                            const qtl_genotype_tables& tables, const std::vector<std::vector<double>>& trait_values,
                            int merge_blocks, const std::string& prefix, out_file* console) {
    // Maxima are trait-major in both branches: trait t holds entries t*np .. (t+1)*np - 1, and
    // each trait's slice is copied into its result below.
    const int np = run.permutations;
    const int nt = static_cast<int>(run.traits.size());
    std::vector<double> maxima;
    if (merge_blocks > 0) {
        // The expected run is built from run.traits in the scanned order, so the merge checks the
        // block files against the same traits, order, seed and count.
        block_run blocks_of{run.seed, np, {}};
        for (const trait_result& t : run.traits) blocks_of.traits.push_back(t.name);
        maxima = merge_block_maxima(prefix, merge_blocks, blocks_of);
        say_line(console, "Permutation maxima read from " + std::to_string(merge_blocks) + " block files");
    } else {
        maxima.assign(static_cast<std::size_t>(nt) * np, 0.0);
        if (np > 0) say_line(console, "Permutations of every trait (the same shuffles for all)");
        // First permutation 0 and count np: the whole stream of the seed. run_permutation_block
        // makes the same call with range.first and range.count.
        genome_permutation_maxima(grids, tables, trait_values, 0, np, static_cast<std::int32_t>(run.seed), console,
                                  maxima.data(), nullptr);
    }
    for (int t = 0; t < nt; ++t) {
        trait_result& result = run.traits[t];
        result.maxima.assign(maxima.begin() + static_cast<std::ptrdiff_t>(t) * np,
                             maxima.begin() + static_cast<std::ptrdiff_t>(t + 1) * np);
        // With np == 0 every slice is empty, so all three thresholds are NaN. Elsewhere
        // threshold[1] serves as the 95 % level, for the peaks and for the default penalty.
        for (int q = 0; q < 3; ++q) result.threshold[q] = permutation_threshold(result.maxima, threshold_levels[q]);
    }
}

// Block block.block of block.blocks of the permutations of every trait: their genome-wide maxima,
// written to the block's file for the merge.
void run_permutation_block(out_file* block_out, const std::vector<const genotype_grid*>& grids,
                           const qtl_genotype_tables& tables, const std::vector<std::vector<double>>& trait_values,
                           const std::vector<std::string>& trait_names, int permutations, int seed,
                           const block_choice& block, out_file* console) {
    // For example, with 1000 permutations in 3 blocks, block 2 has first = floor(1000/3) = 333 and
    // end floor(2000/3) = 666, so it holds permutations 334-666. With 2 permutations in 5 blocks,
    // block 1 has count 0.
    const permutation_range range = block_range(permutations, block.block, block.blocks);
    const std::string which = "block " + std::to_string(block.block) + " of " + std::to_string(block.blocks);
    say_line(console, range.count == 0 ? "No permutations in " + which + " (more blocks than permutations)"
                                       : "Permutations " + std::to_string(range.first + 1) + "-" +
                                             std::to_string(range.first + range.count) + " of " +
                                             std::to_string(permutations) + " (" + which + ") of every trait");
    block_run this_run{static_cast<std::int32_t>(seed), permutations, trait_names};
    // Trait-major, traits x range.count, the layout write_block_maxima expects. A block with count
    // 0 still writes its file, so the merge finds all N files.
    std::vector<double> maxima(trait_names.size() * static_cast<std::size_t>(range.count), 0.0);
    genome_permutation_maxima(grids, tables, trait_values, range.first, range.count, static_cast<std::int32_t>(seed),
                              console, maxima.data(), nullptr);
    write_block_maxima(block_out, this_run, block.block, block.blocks, maxima.data());
}

// Every trait's multiple-QTL model, a trait per thread, from the expected homologue indicators
// of every grid position (computed once for all traits). The penalty is the trait's 95%
// threshold unless one was given.
void search_models(genome_run& run, const std::vector<const genotype_grid*>& grids, const qtl_genotype_tables& tables,
                   const std::vector<std::vector<double>>& trait_values, const qtl_search_settings& search,
                   bool penalty_given, out_file* console) {
    // Marks the run as having models, so main writes the model tables and summaries afterwards.
    run.multiple = true;
    run.penalty_given = penalty_given;
    run.settings = search;
    const genome_positions positions = list_positions(grids);
    // Computed once before the parallel loop and only read inside it, so every trait's design
    // shares it.
    const std::vector<double> indicators = expected_indicators(grids, tables, positions);
    const int count = static_cast<int>(run.traits.size());
#pragma omp parallel for schedule(dynamic)
    // Each iteration writes only its own run.traits[c] and its own copy of the settings, so one
    // trait's penalty never reaches another. The schedule is dynamic because the searches can
    // differ in length.
    for (int c = 0; c < count; ++c) {
        trait_result& result = run.traits[c];
        qtl_search_settings settings = search;
        // Here threshold[1] is a number: main refuses to search with --permutations 0 unless
        // --penalty is given, and merging also needs permutations.
        if (!penalty_given) settings.penalty = result.threshold[1];
        const qtl_design design =
            make_qtl_design(indicators, positions.count(), run.individual_count, trait_values[c]);
        result.model = search_qtl_model(design, positions, settings);
    }
    // Reported after the parallel loop, in trait order, rather than from the threads.
    for (const trait_result& result : run.traits)
        say_line(console, "Trait " + result.name + ": multiple-QTL model of " + std::to_string(result.model.qtl.size()) +
                              " QTL chosen from " + std::to_string(result.model.steps.size()) + " steps");
}

}  // namespace

int main(int argc, char** argv) {
    // Options
    const command_options options = parse_command_line(argc, argv, program, options_accepted, usage, 2, -1);
    // 0 turns permutations off, which main allows only with --single or --penalty.
    const int permutations = static_cast<int>(option_integer(options, "permutations", 1000, 0, 1000000));
    const int seed = static_cast<int>(option_integer(options, "seed", 1, 0, 2147483646));
    const std::vector<std::string> trait_names = comma_list(option_text(options, "traits", ""));
    const bool single = has_option(options, "single");
    qtl_search_settings search;
    search.max_qtl = static_cast<int>(option_integer(options, "max-qtl", 10, 1, 1000));
    search.window = option_real(options, "window", 10.0, 0.0, 1000.0);
    const bool penalty_given = has_option(options, "penalty");
    // The default 0 applies only when --penalty is absent, and search_models then replaces it with
    // each trait's threshold.
    search.penalty = option_real(options, "penalty", 0.0, 0.0, 1000000.0);
    // Without permutations there is no threshold to serve as the default penalty, so the search
    // would have no value to use.
    if (!single && !penalty_given && permutations == 0)
        usage_error(program, "--penalty is needed with --permutations 0 (without permutations there is no "
                             "threshold to take it from), or --single for no multiple-QTL models");
    const std::string trait_path = options.positional[0];
    const std::vector<std::string> maploc_paths(options.positional.begin() + 1, options.positional.end());
    // The default prefix is the trait file's stem, so "traits/f1.qua" writes f1_scan.tsv and the
    // other files in the current folder.
    const std::string prefix = option_text(options, "out", file_stem(trait_path));
    if (prefix.empty()) usage_error(program, "--out needs a prefix");
    const block_choice block = permutation_block_option(options);
    // The lower bound 1 rejects --merge-blocks 0. The default 0 means no merge.
    const int merge_blocks = static_cast<int>(option_integer(options, "merge-blocks", 0, 1, 1000000));
    // Tested with has_option rather than merge_blocks > 0, so a block combined with any
    // --merge-blocks value is refused.
    if (block.blocks > 0 && has_option(options, "merge-blocks"))
        usage_error(program, "--permutation-block and --merge-blocks are two steps: give one of them");
    if ((block.blocks > 0 || merge_blocks > 0) && permutations == 0)
        usage_error(program, "permutation blocks need --permutations 1 or more");
    std::vector<std::string> group_names;
    // Group names come from the file stems and label the output, so two files with one stem would
    // make their groups indistinguishable. Each new stem is compared with every earlier one.
    for (const std::string& path : maploc_paths) {
        group_names.push_back(file_stem(path));
        for (std::size_t k = 0; k + 1 < group_names.size(); ++k)
            if (group_names[k] == group_names.back())
                usage_error(program, "two mapped-genotype files have the stem '" + group_names.back() + "'");
    }

    // Open
    in_file* trait_in = open_input(5, trait_path);
    std::vector<in_file*> maploc_in;
    for (std::size_t k = 0; k < maploc_paths.size(); ++k)
        maploc_in.push_back(open_input(20 + static_cast<int>(k), maploc_paths[k]));
    // (a block writes only its maxima)
    const bool one_block = block.blocks > 0;
    // A block run writes only its maxima file, so it builds no models even without --single.
    const bool multiple = !single && !one_block;
    // Outputs not wanted in this mode stay nullptr and are never written: a block run opens only
    // its maxima file.
    out_file* block_out = one_block ? open_output_staged(11, block_file_name(prefix, block.block, block.blocks)) : nullptr;
    out_file* scan_out = one_block ? nullptr : open_output_staged(7, prefix + "_scan.tsv");
    out_file* threshold_out = one_block ? nullptr : open_output_staged(8, prefix + "_thresholds.tsv");
    out_file* peak_out = one_block ? nullptr : open_output_staged(9, prefix + "_peaks.tsv");
    out_file* summary_out = one_block ? nullptr : open_output_staged(10, prefix + "_genome.txt");
    out_file* qtl_out = multiple ? open_output_staged(12, prefix + "_qtl.tsv") : nullptr;
    out_file* model_out = multiple ? open_output_staged(13, prefix + "_models.tsv") : nullptr;
    out_file* console = console_output();

    // Read
    check_argument_order(trait_in, maploc_in);
    // Each map is read and its order checked before the next file.
    std::vector<mapped_genotypes> markers;
    for (in_file* in : maploc_in) {
        markers.push_back(read_mapped_genotype_file(in));
        check_map_order(markers.back(), in->unit, in->path);
    }
    check_same_family(markers, maploc_paths);
    // Taken from the first group, which check_same_family has just matched against every other
    // group.
    const int ni = markers[0].individual_count;
    check_trait_individuals(trait_in, trait_name_length, maploc_paths[0], ni);
    const trait_data traits = read_trait_file(trait_in, trait_name_length, ni);
    const std::vector<int> chosen = chosen_traits(traits, trait_names, trait_path);
    std::vector<std::string> chosen_trait_names;
    std::vector<std::vector<double>> trait_values;
    // traits.values is individual-major (individual i, trait t at i*trait_count + t). The loop
    // copies each chosen trait into a vector of its own, so trait_values[c], chosen_trait_names[c]
    // and later run.traits[c] refer to the same trait.
    for (int t : chosen) {
        chosen_trait_names.emplace_back(trim_blanks(traits.trait_name[t]));
        trait_values.emplace_back(ni);
        for (int i = 0; i < ni; ++i)
            trait_values.back()[i] = traits.values[static_cast<std::size_t>(i) * traits.trait_count + t];
    }

    // Genotype probabilities of every group
    const int groups = static_cast<int>(markers.size());
    // Sized before the parallel loop so that each thread writes only its own slot. The grid
    // pointers below point into this vector, so it must not be resized while they are in use.
    std::vector<genotype_model> models(groups);
#pragma omp parallel for schedule(dynamic)
    for (int k = 0; k < groups; ++k) models[k] = compute_genotype_model(markers[k]);
    std::vector<const genotype_grid*> grids;
    for (int k = 0; k < groups; ++k) {
        grids.push_back(&models[k].grid);
        say_line(console, "Group " + group_names[k] + ": " + std::to_string(markers[k].marker_count) +
                              " markers, genotype probabilities at 0-" + std::to_string(models[k].grid.last_position) +
                              " cM");
    }
    // Only the first group's tables are passed on to the scans, permutations and models of every
    // group.
    const qtl_genotype_tables& tables = models[0].tables;

    // One block of the permutations: its maxima, and nothing else
    if (one_block) {
        run_permutation_block(block_out, grids, tables, trait_values, chosen_trait_names, permutations, seed, block,
                              console);
        close_all();
        return 0;
    }

    // Scan, trait by trait
    genome_run run;
    run.group_names = group_names;
    run.individual_count = ni;
    run.permutations = permutations;
    run.seed = seed;
    // Traits are scanned one after another, in the order chosen, each with its note of whether it
    // can show evidence.
    for (std::size_t c = 0; c < chosen.size(); ++c) {
        trait_result result;
        result.name = chosen_trait_names[c];
        const std::vector<double>& values = trait_values[c];
        result.note = trait_note(values);
        result.scans = scan_genome(grids, tables, values);
        say_line(console, "Trait " + result.name + ": " + std::to_string(groups) + " groups scanned" +
                              (result.note.empty() ? "" : "; " + result.note));
        run.traits.push_back(std::move(result));
    }

    // Permutations (or the merged blocks), thresholds and peaks
    permutation_thresholds(run, grids, tables, trait_values, merge_blocks, prefix, console);
    for (trait_result& result : run.traits) result.peaks = genome_peaks(result.scans, result.threshold[1]);

    // Multiple-QTL models
    if (multiple) search_models(run, grids, tables, trait_values, search, penalty_given, console);

    // Write
    write_scan_table(scan_out, run);
    write_threshold_table(threshold_out, run);
    write_peak_table(peak_out, run);
    write_summary(summary_out, run);
    if (run.multiple) {
        // The model summary follows the plain summary in the same file, and the console gets the
        // same pair below.
        write_model_summary(summary_out, run);
        write_qtl_table(qtl_out, run);
        write_model_table(model_out, run);
    }
    // An empty record separates the progress lines from the summary on the console.
    say_line(console, "");
    write_summary(console, run);
    if (run.multiple) write_model_summary(console, run);
    close_all();
    return 0;
}
