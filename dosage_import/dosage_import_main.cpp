// dosage_import: the genotypes of a tetraploid full-sib family from a VCF, BCF or dosage table
// (and optionally a trait table) into the suite's marker, individual and trait files.
#include <string>
#include <vector>

#include "command_line.h"
#include "dosage_table.h"
#include "genotype_input.h"
#include "import_outputs.h"
#include "import_settings.h"
#include "marker_names.h"
#include "parent_check.h"
#include "text_files.h"
#include "trait_table.h"
#include "vcf_genotypes.h"

int main(int argc, char** argv) {
    // Options
    const import_settings settings = read_import_settings(argc, argv);

    // Read the genotypes
    warn_long_stem("dosage_import", settings.stem, "snp_grouping and snp_distance (snp_pairwise 15)");
    text_input input = open_text_input(settings.input, "the input");
    // These options only affect VCF and BCF reading, so a table run that sets --dosage-field,
    // --ref-dosage or a positive --min-depth stops before any row is read rather than silently
    // ignoring them.
    if (input.kind == input_kind::table && (!settings.dosage_field.empty() || settings.min_depth > 0))
        stop_import("--dosage-field, --ref-dosage and --min-depth apply to VCF and BCF input; " + input.name +
                    " is a table");
    // The kind comes from the file's content as detected by open_text_input, not from its
    // extension; both vcf_text and bcf go to read_vcf_genotypes.
    imported_markers markers =
        input.kind == input_kind::table ? read_dosage_table(input, settings) : read_vcf_genotypes(input, settings);
    // Only the htslib handle and line buffer are released here; input.name is still read below
    // when the marker names are built.
    close_text_input(input);
    if (!markers.skipped_columns.empty()) {
        std::string list;
        for (const std::string& c : markers.skipped_columns) list += (list.empty() ? "" : ", ") + c;
        write_console("dosage_import: columns taken as marker annotations, not individuals: " + list + "\n");
    }

    // Check the parents against their offspring; fix them and clear impossible scores when asked
    const std::vector<parent_fit> fits = check_parents(markers);
    // The fits are computed before any fix, so the parent check in the report describes the
    // parental dosages as read. fix_parents returns the number of markers changed, which the
    // report prints under --fix-parents.
    if (settings.fix_parents) markers.counts.parents_fixed = fix_parents(markers, fits);
    // A negative max_impossible means the option was not given; 0.0 is a real limit.
    if (settings.max_impossible >= 0.0) limit_impossible_scores(markers, settings.max_impossible);

    // Read the traits, matched to the individuals by name
    matched_traits traits;
    if (!settings.traits.empty()) {
        text_input trait_input = open_text_input(settings.traits, "the trait table");
        if (trait_input.kind != input_kind::table)
            stop_import("the trait table " + trait_input.name + " is a VCF or BCF file, not a table");
        // Trait rows are matched by name to the individuals read from the genotypes. The parent
        // names are passed so that rows of the parents can be reported apart from rows of unknown
        // samples.
        traits = read_trait_table(trait_input, markers.offspring, settings.p1, settings.p2);
        close_text_input(trait_input);
    }

    // Names as the marker files hold them, unique after the cut
    const std::vector<int> snp_markers = markers_with_known_parents(markers);
    std::vector<int> all_markers(static_cast<std::size_t>(markers.marker_count));
    for (int k = 0; k < markers.marker_count; ++k) all_markers[static_cast<std::size_t>(k)] = k;
    // The two files are given different cut lengths, so names are derived separately for each and
    // may differ between .SNPloc and .loc for the same marker.
    const std::vector<std::string> snp_names = written_marker_names(markers, snp_markers, 30, input.name, ".SNPloc");
    const std::vector<std::string> loc_names = written_marker_names(markers, all_markers, 40, input.name, ".loc");

    // Write: every file under a temporary name, renamed only when all are complete
    out_file* snp_file = open_output_staged(7, file_name(settings.stem, ".SNPloc"));
    out_file* loc_file = open_output_staged(8, file_name(settings.stem, ".loc"));
    out_file* individual_file = open_output_staged(9, file_name(settings.stem, "_individuals.tsv"));
    out_file* report = open_output_staged(10, file_name(settings.stem, "_import.txt"));
    // The trait file exists only when a trait table was given; every later use checks for nullptr.
    out_file* trait_file = settings.traits.empty() ? nullptr : open_output_staged(11, file_name(settings.stem, ".qua"));
    write_marker_file(snp_file, markers, snp_markers, snp_names);
    write_marker_file(loc_file, markers, all_markers, loc_names);
    write_individual_list(individual_file, markers);
    if (trait_file != nullptr) write_trait_file(trait_file, traits);
    write_import_report(report, markers, settings, static_cast<int>(snp_markers.size()),
                        trait_file != nullptr ? &traits : nullptr);
    // The parent check is appended to the same report after the import summary, so the two calls
    // must stay in this order.
    write_parent_check(report, fits, markers.counts, settings);
    // The null check skips the trait file when no trait table was given.
    for (out_file* out : {snp_file, loc_file, individual_file, report, trait_file})
        if (out != nullptr) flush_output(out);
    close_all();

    write_console("dosage_import: " + std::to_string(markers.marker_count) + " of " +
                  std::to_string(markers.counts.records) + " markers kept, " + std::to_string(snp_markers.size()) +
                  " with both parental dosages known; " + std::to_string(markers.offspring.size()) +
                  " individuals; wrote " + settings.stem + ".SNPloc, .loc, _individuals.tsv, _import.txt" +
                  (settings.traits.empty() ? "" : ", .qua") + "\n");
    return 0;
}
