// qtl_genome: interval mapping of every trait on every linkage group of a family in one run,
// with genome-wide permutation thresholds and LOD support intervals.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "genome_output.h"
#include "genome_peaks.h"
#include "genome_permutations.h"
#include "genome_scan.h"
#include "input_checks.h"
#include "permutation_threshold.h"
#include "plain_text.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "stop.h"
#include "text_files.h"
#include "weighted_regression.h"

namespace {

constexpr std::string_view program = "qtl_genome";
constexpr std::string_view usage =
    "usage: qtl_genome [options] TRAITS.qua MAPLOC...\n"
    "Interval mapping of every trait on every linkage group of one family (the mapped-genotype\n"
    "files of qtl_prepare, the same individuals in the same order), with genome-wide thresholds\n"
    "from permutations of the trait values and 1.5-LOD support intervals. The trait file must hold\n"
    "the maps' individuals: the same number, and the same names where STEM_individuals.tsv of\n"
    "dosage_import lists them for both; otherwise the run stops.\n"
    "\n"
    "options:\n"
    "  --permutations N   permutations per trait (default 1000; 0 = none)\n"
    "  --seed N           seed of the permutations, 0 to 2147483646 (default 1); the same seed\n"
    "                     gives the same results with any number of threads\n"
    "  --traits NAMES     comma-separated trait names (default: every trait of the file)\n"
    "  --out PREFIX       output prefix (default: the trait file's name without its extension)\n"
    "  --help, --version\n"
    "\n"
    "writes PREFIX_scan.tsv (LOD of every trait at every group and position), PREFIX_thresholds.tsv,\n"
    "PREFIX_peaks.tsv (best position of each group, support interval, above the 95% threshold)\n"
    "and PREFIX_genome.txt (summary). Threads: OMP_NUM_THREADS.\n";
constexpr known_option options_accepted[] = {{"permutations", true}, {"seed", true}, {"traits", true}, {"out", true}};

// Names are read up to this length (and shown without trailing blanks).
constexpr int trait_name_length = 60;

// The file name without its folder and its last extension.
std::string file_stem(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::vector<std::string> comma_list(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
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
        int found = -1;
        for (int t = 0; t < traits.trait_count && found < 0; ++t)
            if (trim_blanks(traits.trait_name[t]) == name) found = t;
        if (found < 0) {
            std::string known;
            for (int t = 0; t < traits.trait_count; ++t) known += (t ? ", " : "") + std::string(trim_blanks(traits.trait_name[t]));
            stop_with_message(std::string(program) + ": trait \"" + name + "\" is not in " + trait_path +
                              " (its traits: " + known + ")");
        }
        bool seen = false;
        for (int t : chosen) seen = seen || t == found;
        if (!seen) chosen.push_back(found);
    }
    return chosen;
}

// Why a trait's values show no evidence at any position, or "" when they can.
std::string trait_note(const std::vector<double>& values) {
    int count = 0;
    for (double v : values) count += !is_missing_trait(v);
    if (count < 8) return "fewer than 8 individuals have a value (" + std::to_string(count) + "): LOD 0 everywhere";
    if (values_without_evidence(values)) return "its values do not vary: LOD 0 everywhere";
    return {};
}

void say_line(out_file* console, const std::string& text) {
    console->pending += text;
    end_record(console);
}

}  // namespace

int main(int argc, char** argv) {
    // Options
    const command_options options = parse_command_line(argc, argv, program, options_accepted, usage, 2, -1);
    const int permutations = static_cast<int>(option_integer(options, "permutations", 1000, 0, 1000000));
    const int seed = static_cast<int>(option_integer(options, "seed", 1, 0, 2147483646));
    const std::vector<std::string> trait_names = comma_list(option_text(options, "traits", ""));
    const std::string trait_path = options.positional[0];
    const std::vector<std::string> maploc_paths(options.positional.begin() + 1, options.positional.end());
    const std::string prefix = option_text(options, "out", file_stem(trait_path));
    if (prefix.empty()) usage_error(program, "--out needs a prefix");
    std::vector<std::string> group_names;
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
    out_file* scan_out = open_output_staged(7, prefix + "_scan.tsv");
    out_file* threshold_out = open_output_staged(8, prefix + "_thresholds.tsv");
    out_file* peak_out = open_output_staged(9, prefix + "_peaks.tsv");
    out_file* summary_out = open_output_staged(10, prefix + "_genome.txt");
    out_file* console = console_output();

    // Read
    check_argument_order(trait_in, maploc_in);
    std::vector<mapped_genotypes> markers;
    for (in_file* in : maploc_in) {
        markers.push_back(read_mapped_genotype_file(in));
        check_map_order(markers.back(), in->unit, in->path);
    }
    check_same_family(markers, maploc_paths);
    const int ni = markers[0].individual_count;
    check_trait_individuals(trait_in, trait_name_length, maploc_paths[0], ni);
    const trait_data traits = read_trait_file(trait_in, trait_name_length, ni);
    const std::vector<int> chosen = chosen_traits(traits, trait_names, trait_path);

    // Genotype probabilities of every group
    const int groups = static_cast<int>(markers.size());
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
    const qtl_genotype_tables& tables = models[0].tables;

    // Scan and permutations, trait by trait
    genome_run run;
    run.group_names = group_names;
    run.individual_count = ni;
    run.permutations = permutations;
    run.seed = seed;
    for (int t : chosen) {
        trait_result result;
        result.name = std::string(trim_blanks(traits.trait_name[t]));
        std::vector<double> values(ni);
        for (int i = 0; i < ni; ++i) values[i] = traits.values[static_cast<std::size_t>(i) * traits.trait_count + t];
        result.note = trait_note(values);
        result.scans = scan_genome(grids, tables, values);
        say_line(console, "Trait " + result.name + ": " + std::to_string(groups) + " groups scanned" +
                              (result.note.empty() ? "" : "; " + result.note));
        result.maxima.assign(permutations, 0.0);
        genome_permutation_maxima(grids, tables, values, permutations, static_cast<std::int32_t>(seed), console,
                                  result.maxima.data(), nullptr);
        for (int q = 0; q < 3; ++q) result.threshold[q] = permutation_threshold(result.maxima, threshold_levels[q]);
        result.peaks = genome_peaks(result.scans, result.threshold[1]);
        run.traits.push_back(std::move(result));
    }

    // Write
    write_scan_table(scan_out, run);
    write_threshold_table(threshold_out, run);
    write_peak_table(peak_out, run);
    write_summary(summary_out, run);
    say_line(console, "");
    write_summary(console, run);
    close_all();
    return 0;
}
