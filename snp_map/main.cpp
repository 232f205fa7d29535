// snp_map: a phased linkage map of every linkage group of a SNP dosage file: marker order,
// Haldane positions and the homologues of both parents that carry each marker's allele.
#include <omp.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "command_line.h"
#include "group_runs.h"
#include "grouping_file.h"
#include "individual_names.h"
#include "map_group.h"
#include "map_output.h"
#include "marker_files.h"
#include "marker_screening.h"
#include "stop.h"
#include "text_files.h"

namespace {

// The usage text, with the defaults the settings give.
std::string usage_text() {
    // The numbers printed in the help come from default-constructed settings, so the text always
    // shows the defaults the run would use.
    const map_settings defaults{};
    return "usage: snp_map [options] STEM\n"
    "\n"
    "Builds a phased linkage map of every linkage group of STEM.SNPloc. When STEM.SNPchi (written by\n"
    "snp_grouping from the same file) exists, every group of its final grouping with at least\n"
    "--min-markers markers is mapped; otherwise the whole file is one linkage group.\n"
    "\n"
    "Writes, for each mapped group k:\n"
    "  STEM_LGk.map      the map as qtl_prepare reads it (order, cM, P1 and P2 phases)\n"
    "  STEM_LGk.SNPloc   the group's mapped markers in map order (qtl_prepare stem A = STEM_LGk)\n"
    "and STEM.mapout, a report of every group and of every marker left out, with the reason.\n"
    "\n"
    "Options:\n"
    "  --one-group        map the whole file as one linkage group, even when STEM.SNPchi exists\n"
    "  --min-markers N    smallest group that is mapped (default " + std::to_string(defaults.min_group_markers) + ")\n"
    "  --double-reduction print distances from a model in which a gamete may carry two copies of\n"
    "                     one homologue where a quadrivalent could make it (about a fifth slower;\n"
    "                     still being tested: ends weakly attached may drift out)\n"
    "  --both-orders      after the first attempt, order each group's kept markers afresh as well,\n"
    "                     search both orders and keep the more likely map (about 60% slower; mends\n"
    "                     ends laid down folded while badly fitting markers were still in)\n"
    "  --threads N        threads to use (default: all cores, or OMP_NUM_THREADS)\n"
    "  --group K          map group K only, into STEM_LGK.mapgroup (the group's state; no map files)\n"
    "  --finish           read STEM_LGk.mapgroup of every group k instead of mapping, then finish as a\n"
    "                     whole run does: offer markers left out of one group to the others and write\n"
    "                     every file above, the same bytes as one run without --group\n"
    "  --help             this text\n"
    "  --version          the suite's version\n";
}

// The flag beside each name is true for the options written with a value (min-markers, threads,
// group) and false for the switches.
const known_option options_known[] = {{"one-group", false}, {"min-markers", true}, {"threads", true},
                                      {"group", true},      {"finish", false},     {"double-reduction", false},
                                      {"both-orders", false}};

// True only for a regular file: a missing path or a directory named STEM.SNPchi counts as absent,
// and the run then maps the whole file as one group.
bool file_exists(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void say_line(const std::string& text) { write_console(text + "\n"); }


}  // namespace

// Reads and checks the marker file and, when there is one, the grouping report. With --group it
// maps that group alone and writes its state. Otherwise it maps every group (or, with --finish,
// reads their states back), offers left-out markers to other groups, and writes the report and map
// files.
int main(int argc, char** argv) {
    // Options
    const command_options options = parse_command_line(argc, argv, "snp_map", options_known, usage_text(), 1, 1);
    const std::string stem = stem_argument("snp_map", options.positional[0], {".SNPloc", ".SNPchi"});
    const bool one_group = has_option(options, "one-group");
    map_settings settings{};
    settings.min_group_markers =
        static_cast<int>(option_integer(options, "min-markers", settings.min_group_markers, 2, 1000000));
    settings.double_reduction = has_option(options, "double-reduction");
    settings.both_orders = has_option(options, "both-orders");
    // 0 stands for no --group, which means every group is handled in this run.
    const int only_group = static_cast<int>(option_integer(options, "group", 0, 1, 1000000));
    const bool finish = has_option(options, "finish");
    // --group maps one group and stops, while --finish reads the state of every group; one run
    // cannot do both.
    if (only_group > 0 && finish) usage_error("snp_map", "--group and --finish are two separate runs");
    // Without --threads, OpenMP's own default thread count applies.
    if (has_option(options, "threads")) omp_set_num_threads(static_cast<int>(option_integer(options, "threads", 1, 1, 1024)));

    // Open and read
    const std::string marker_file = file_name(stem, ".SNPloc");
    const std::string grouping_file = file_name(stem, ".SNPchi");
    in_file* input = open_input(3, marker_file);
    const marker_scores data = read_snp_marker_file(input);
    // An empty message means no fault was found; otherwise the run stops with the fault and the
    // file's full path.
    const std::string fault = find_snp_score_fault(data);
    if (!fault.empty()) stop_with_message(fault + ", file " + full_path(input->path));
    close_input(input);
    const std::vector<std::string> individual_names = individual_names_for(marker_file);
    // Every marker starts in group 1, which is the one-group case; the report's grouping replaces
    // this when it is read.
    std::vector<int> group(static_cast<std::size_t>(data.marker_count), 1);
    const bool grouped = !one_group && file_exists(grouping_file);
    if (grouped) {
        in_file* report = open_input(4, grouping_file);
        group = read_final_grouping(report, data, marker_file);
        close_input(report);
    }
    // members[k] holds the markers of group k + 1. With no report it holds a single group of every
    // marker.
    const std::vector<std::vector<int>> members = group_members(group);
    say_line("snp_map: " + std::to_string(data.marker_count) + " markers, " + std::to_string(data.individual_count) +
             " individuals, " + std::to_string(members.size()) + (grouped ? " groups from " + grouping_file : " group"));

    // Compute: one group after the other, the work inside each group in parallel; with --group
    // one group whose state a later --finish run reads, with --finish the states of every group
    if (only_group > static_cast<int>(members.size()))
        stop_with_message("snp_map: --group " + std::to_string(only_group) + ", but " +
                          (grouped ? grouping_file + " has " : std::string("the file is ")) + std::to_string(members.size()) +
                          " group(s)");
    // The single-group job maps members[only_group - 1] and writes only that group's state.
    // Offering markers across groups and writing the map files are left to the --finish run.
    if (only_group > 0) {
        const group_map g = map_one_group(data, only_group, members[only_group - 1], settings);
        write_group_state(group_state_name(stem, only_group), data, g);
        say_line("State: " + group_state_name(stem, only_group));
        close_all();
        return 0;
    }
    // maps[k] is group k + 1 whether it is mapped here or read back, so everything below runs the
    // same way for --finish and for a whole run.
    std::vector<group_map> maps;
    for (std::size_t k = 0; k < members.size(); ++k) {
        const int label = static_cast<int>(k) + 1;
        maps.push_back(finish ? read_group_state(group_state_name(stem, label), data, label, members[k])
                              : map_one_group(data, label, members[k], settings));
    }

    // Markers the grouping put with markers they are not linked to (or into a group too small to
    // map) join the mapped group whose map holds them best, if it holds them well
    std::vector<int> candidates;
    // Only markers left out as unlinked or as part of a group too small to map are offered
    // elsewhere. Markers left out for any other reason stay out.
    for (const group_map& g : maps)
        for (const left_out_marker& m : g.left_out)
            if (m.status == status_unlinked || m.status == status_group_too_small) candidates.push_back(m.file_number);
    // Starting each best value at the placement threshold means a group must reach at least
    // min_placement_lod to take a candidate; best_group stays -1 when no group does.
    std::vector<double> best_lod(candidates.size(), settings.min_placement_lod);
    std::vector<int> best_group(candidates.size(), -1);
    for (std::size_t k = 0; k < maps.size() && !candidates.empty(); ++k) {
        if (!maps[k].mapped) continue;
        const std::vector<double> lod = linkage_to_map(data, maps[k], candidates, settings);
        for (std::size_t c = 0; c < candidates.size(); ++c)
            if (lod[c] >= best_lod[c] && group[candidates[c]] != static_cast<int>(k) + 1) {
                best_lod[c] = lod[c];
                best_group[c] = static_cast<int>(k);
            }
    }
    // Candidates are gathered by winning group, so adopt_markers runs at most once per map.
    std::vector<std::vector<int>> adopted(maps.size());
    for (std::size_t c = 0; c < candidates.size(); ++c)
        if (best_group[c] >= 0) adopted[best_group[c]].push_back(candidates[c]);
    for (std::size_t k = 0; k < maps.size(); ++k) {
        if (adopted[k].empty()) continue;
        const auto start = std::chrono::steady_clock::now();
        // adopt_markers may place only some of the candidates; joined lists those it placed. The
        // rest stay in the left-out list where they were.
        const std::vector<int> joined = adopt_markers(data, maps[k], adopted[k], settings);
        if (joined.empty()) continue;
        const std::set<int> placed(joined.begin(), joined.end());
        for (group_map& other : maps) {
            if (&other == &maps[k]) continue;
            // A marker placed in map k is removed from every other group's left-out list, so the
            // report does not show it as both mapped and left out.
            std::erase_if(other.left_out, [&](const left_out_marker& m) { return placed.count(m.file_number) > 0; });
        }
        // snprintf cuts the text to fit the 200-character buffer.
        char b[200];
        std::snprintf(b, sizeof b, "Group %zu: %zu marker(s) from other groups joined it; %zu markers mapped, %.2f cM, %.1f s",
                      k + 1, joined.size(), maps[k].markers.size(), map_length(maps[k]), seconds_since(start));
        say_line(b);
    }

    // Write: every file under a temporary name until the run is complete
    out_file* report = open_output_staged(7, file_name(stem, ".mapout"));
    // Only groups that produced a map are counted in the report head.
    int mapped_groups = 0;
    for (const group_map& g : maps) mapped_groups += g.mapped ? 1 : 0;
    write_report_head(report, full_path(marker_file), grouped ? full_path(grouping_file) : "none (one group)", mapped_groups,
                      data.individual_count, settings.double_reduction);
    for (const group_map& g : maps) {
        // Groups with fewer members than --min-markers get neither map files nor a report section
        // here.
        if (g.member_count < settings.min_group_markers) continue;
        const std::string group_stem = stem + "_LG" + std::to_string(g.group);
        // A group large enough to try but left unmapped still gets a report section, with "none"
        // as its map file.
        if (g.mapped) {
            out_file* map = open_output_staged(8, group_stem + ".map");
            write_map_file(map, data, g);
            close_output(map);
            out_file* scores = open_output_staged(9, group_stem + ".SNPloc");
            write_group_markers(scores, data, g);
            close_output(scores);
        }
        write_report_group(report, data, g, g.mapped ? group_stem + ".map" : "none", individual_names);
    }
    write_report_left_out(report, data, maps);

    // Notes for the next step
    std::set<std::string> cut_names;
    bool long_names = false, collision = false;
    for (const group_map& g : maps)
        for (const mapped_marker& m : g.markers) {
            const std::string& name = data.marker_name[m.file_number];
            // find_last_not_of(' ') + 1 is the name's length without trailing blanks: "abc  "
            // gives 3, and an all-blank name gives 0.
            if (name.find_last_not_of(' ') + 1 > 20) long_names = true;
            // Keys pair the group with map_name's form of the name, so a repeat counts only when
            // two cut names meet within one group.
            if (!cut_names.insert(std::to_string(g.group) + "/" + map_name(name)).second) collision = true;
        }
    if (long_names)
        say_line("Note: marker names longer than 20 characters are cut to 20 in the map and group files" +
                 std::string(collision ? "; some cut names repeat, so qtl_prepare will not tell them apart" : ""));
    for (const group_map& g : maps) {
        if (!g.mapped) continue;
        const std::string group_stem = stem + "_LG" + std::to_string(g.group);
        // For example, the stem "cross" with "_LG10" gives 10 characters and passes, while
        // "mycross12_LG3" gives 13 and prints the note.
        if (group_stem.size() > 12)
            say_line("Note: the stem " + group_stem + " is longer than the 12 characters qtl_prepare asks for; copy " +
                     group_stem + ".map and " + group_stem + ".SNPloc to a shorter stem first");
    }
    say_line("Report: " + file_name(stem, ".mapout"));
    close_all();
    return 0;
}
