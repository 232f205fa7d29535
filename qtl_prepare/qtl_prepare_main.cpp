// qtl_prepare: joins a phased linkage map with the SNP dosage scores, checks the phases, and writes
// the mapped-genotype file and a check report.
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "free_form.h"
#include "map_join.h"
#include "marker_files.h"
#include "qtl_files.h"
#include "record_layout.h"
#include "text_files.h"

namespace {

// nt repeats of the group; a trait file with no traits gives empty records.
record_layout trait_layout(int trait_count, const std::string& group) {
    // Builds a layout that repeats the group once per trait; for example, two traits and "F8.3"
    // give "2(F8.3)". With no traits the group is parsed alone, and that layout is never used for
    // writing because write_trait_record then takes its empty branch.
    return parse_layout(trait_count > 0 ? std::to_string(trait_count) + "(" + group + ")" : group);
}

// The report keeps one record for the name row and one per individual even when the trait file
// holds no traits. An empty value list is written with write_free and no items, so no layout with
// zero repeats is needed.
void write_trait_record(out_file* out, const record_layout& layout, const std::vector<field>& values) {
    if (values.empty())
        write_free(out);
    else
        write_record(out, layout, values);
}

// --help text; without arguments the program starts its dialogue.
const char* const usage =
    "usage: qtl_prepare   (no arguments: the run is a dialogue)\n"
    "\n"
    "Joins a phased linkage map of one linkage group with the SNP dosage scores and checks the\n"
    "phases against the parental dosages.\n"
    "Asks: the stem A of the map and marker files and the stem B of the trait file (up to 12\n"
    "characters each).\n"
    "Reads A.SNPloc, A.map and B.qua. Writes A_Bmapjoin.out and A.maploc.\n";

}  // namespace

int main(int argc, char** argv) {
    check_dialogue_arguments(argc, argv, "qtl_prepare", usage);

    const std::string stem_a = ask_stem("Input file name (.loc),max 12 characters", 12, {".SNPloc", ".loc", ".map"});
    const std::string stem_b = ask_stem("Input trait file name (.qua),max 12 characters", 12, {".qua"});

    // The numbers passed with each file are the unit numbers that appear in read errors; for
    // example, a trait file that ends early stops with an end-of-file error naming unit 5.
    in_file* scores_in = open_input(3, file_name(stem_a, ".SNPloc"));
    in_file* map_in = open_input(4, file_name(stem_a, ".map"));
    in_file* trait_in = open_input(5, file_name(stem_b, ".qua"));
    // The report name joins two pieces; for example, stems "ex" and "tr" give "ex_" followed by
    // "trmapjoin.out", which is "ex_trmapjoin.out".
    out_file* report = open_output(7, file_name(stem_a, "_") + file_name(stem_b, "mapjoin.out"));
    out_file* maploc = open_output(8, file_name(stem_a, ".maploc"));
    out_file* console = console_output();

    // The scores are read first because their individual count ni limits how many trait rows are
    // read. When the trait file holds more individuals, only the first ni are read and a note goes
    // to the report ahead of the trait table.
    const marker_scores scored = read_snp_marker_file(scores_in);
    const int ni = scored.individual_count;

    const trait_data traits = read_trait_file(trait_in, 30, ni);
    note_extra_trait_groups(trait_in, traits.trait_count, ni, report);
    note_names_disagreement(scores_in->path, trait_in->path, report);
    const int nt = traits.trait_count;
    const record_layout name_row = trait_layout(nt, "A30, 2X");
    const record_layout value_row = trait_layout(nt, "F8.3");
    std::vector<field> values;
    // The trait values are stored by individual, with individual i's trait t at i * nt + t; for
    // example, with nt = 2, the second individual's first trait is at index 2.
    for (int t = 0; t < nt; ++t) values.emplace_back(traits.trait_name[t]);
    write_trait_record(report, name_row, values);
    for (int i = 0; i < ni; ++i) {
        values.clear();
        for (int t = 0; t < nt; ++t) values.emplace_back(traits.values[static_cast<std::size_t>(i) * nt + t]);
        write_trait_record(report, value_row, values);
    }

    const std::vector<map_marker> map = read_map_file(map_in);
    // Each report record holds a 30-character name, 7 blanks, the position with two decimals, then
    // the eight phase digits in two groups of four.
    static const record_layout map_echo = parse_layout("A30, 7X, F6.2, 2X, 4I1, 2X, 4I1");
    for (const map_marker& m : map) {
        write_free(console, m.position, m.phase[0]);
        std::string name30 = m.name;
        // resize both pads a short name with blanks and cuts a longer one to exactly 30
        // characters.
        name30.resize(30, ' ');
        values.clear();
        values.emplace_back(name30);
        values.emplace_back(m.position);
        for (int h = 0; h < 8; ++h) values.emplace_back(m.phase[h]);
        write_record(report, map_echo, values);
    }

    // The join must come before both reports, and the match records are written before the phase
    // checks, which fixes their order in the report.
    const joined_map joined = join_map_with_scores(map, scored);
    write_match_records(report, map, joined);
    write_phase_checks(report, map, joined);

    const int nm = static_cast<int>(map.size());
    write_mapped_genotype_header(maploc, ni, nm);
    const record_layout marker_record = mapped_genotype_layout(ni);
    for (int m = 0; m < nm; ++m) {
        std::string name30 = map[m].name;
        name30.resize(30, ' ');
        // joined.scores holds ni scores for each map marker in map order, so marker m's scores
        // start at m * ni.
        write_mapped_genotype_marker(maploc, marker_record, name30, map[m].position, map[m].phase,
                                     joined.scores.data() + static_cast<std::size_t>(m) * ni, ni);
    }
    close_all();
    return 0;
}
