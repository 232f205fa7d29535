// Collecting the suite's outputs from a folder: each kind of file found, read and matched up.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "report_contents.h"

namespace {

// Expects name to end with suffix, as files_ending_in's names do.
std::string stem_of(const std::string& name, const std::string& suffix) { return name.substr(0, name.size() - suffix.size()); }

// Any error while checking counts as the file being absent.
bool exists(const report_contents& report, const std::string& name) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(report.folder) / name, error);
}

std::string path_of(const report_contents& report, const std::string& name) {
    return (std::filesystem::path(report.folder) / name).string();
}

// "A_B" of the interval mapping's results is split where A names a mapped-genotype file and B a
// trait file of the folder; without them, at the last underscore.
void split_results_prefix(const report_contents& report, const std::string& prefix, std::string& a, std::string& b) {
    // A split scores 2 when the first part has a .maploc or .map file and 1 more when the second
    // part has a .qua file. A higher score replaces the choice, and a tie on 0 also replaces it,
    // so with no matches the last underscore wins. With no underscore at all, a is the whole
    // prefix and b is empty.
    int best_score = -1;
    a = prefix;
    b.clear();
    for (std::size_t at = prefix.find('_'); at != std::string::npos; at = prefix.find('_', at + 1)) {
        const std::string first = prefix.substr(0, at), second = prefix.substr(at + 1);
        // For "grp_1_trait" with grp_1.map and trait.qua present, "grp" | "1_trait" scores 0 and
        // "grp_1" | "trait" scores 3, so the second split is chosen.
        const int score = 2 * (exists(report, first + ".maploc") || exists(report, first + ".map")) + exists(report, second + ".qua");
        // the first split that names files of the folder wins; without any, the last
        if (score > best_score || (score == 0 && best_score == 0)) {
            best_score = score;
            a = first;
            b = second;
        }
    }
}

}  // namespace

// A map whose file cannot be read or parsed, or that parses with no marker, becomes a note and is
// not kept.
void collect_maps(report_contents& report) {
    for (const std::string& name : files_ending_in(report.folder, ".map")) {
        std::string text, why;
        linkage_map map;
        map.path = path_of(report, name);
        map.stem = stem_of(name, ".map");
        if (!read_whole_file(map.path, text)) why = "it cannot be read";
        else if (parse_linkage_map(text, map, why) && map.names.empty()) why = "it holds no marker";
        if (!why.empty()) {
            report.notes.push_back(name + " skipped: " + why);
            continue;
        }
        report.maps.push_back(std::move(map));
    }
    if (report.maps.empty()) report.notes.push_back("no linkage map (.map): no map figure and no heatmap");
}

// Has to run after collect_maps, since the matrices are indexed like report.maps. For each map,
// the matrix from whichever .SNPpwd file matched the most pairs is kept; on a tie the earlier file
// wins.
void collect_pairwise(report_contents& report) {
    report.map_pairs.assign(report.maps.size(), pair_matrix{});
    for (std::size_t m = 0; m < report.maps.size(); ++m) report.map_pairs[m].n = static_cast<int>(report.maps[m].names.size());
    const std::vector<std::string> names = files_ending_in(report.folder, ".SNPpwd");
    for (const std::string& name : names) {
        pairwise_summary summary;
        summary.path = path_of(report, name);
        summary.stem = stem_of(name, ".SNPpwd");
        std::vector<pair_matrix> found;
        std::string why;
        if (!read_pairwise_file(summary.path, report.maps, summary, found, why)) {
            report.notes.push_back(name + " skipped: " + why);
            continue;
        }
        // The duplicate count comes from the .SNPout file with the same stem and is -1 when that
        // file cannot be opened.
        summary.duplicates = count_duplicate_messages(path_of(report, summary.stem + ".SNPout"));
        report.pairwise.push_back(summary);
        for (std::size_t m = 0; m < found.size(); ++m)
            if (found[m].pairs_found > report.map_pairs[m].pairs_found) report.map_pairs[m] = std::move(found[m]);
    }
    // The note is given only when no .SNPpwd file exists, not when every one was skipped.
    if (names.empty()) report.notes.push_back("no pair results (.SNPpwd): no pairwise heatmap");
}

// Whether a file is kept depends on why being set, not on the return value of parse_grouping_file.
void collect_trees(report_contents& report) {
    const std::vector<std::string> names = files_ending_in(report.folder, ".SNPchi");
    for (const std::string& name : names) {
        std::string text, why;
        grouping_tree tree;
        tree.path = path_of(report, name);
        tree.stem = stem_of(name, ".SNPchi");
        if (!read_whole_file(tree.path, text)) why = "it cannot be read";
        else parse_grouping_file(text, tree, why);
        if (!why.empty()) {
            report.notes.push_back(name + " skipped: " + why);
            continue;
        }
        report.trees.push_back(std::move(tree));
    }
    if (names.empty()) report.notes.push_back("no grouping report (.SNPchi): no grouping tree");
}

// The missing-results note is held back when report.genomes is not empty, so collect_genome_runs
// has to run first for that to apply.
void collect_lod_profiles(report_contents& report) {
    const std::vector<std::string> names = files_ending_in(report.folder, "Lodprof.out");
    for (const std::string& name : names) {
        std::string text, why;
        lod_profile_file file;
        file.path = path_of(report, name);
        file.prefix = stem_of(name, "Lodprof.out");
        split_results_prefix(report, file.prefix, file.map_stem, file.trait_stem);
        if (!read_whole_file(file.path, text)) why = "it cannot be read";
        else parse_lod_profile_file(text, file, why);
        if (!why.empty()) {
            report.notes.push_back(name + " skipped: " + why);
            continue;
        }
        report.profiles.push_back(std::move(file));
    }
    // beside a genome scan, which maps every group, the single-group results are not missed
    if (names.empty() && report.genomes.empty())
        report.notes.push_back("no interval-mapping results (*Lodprof.out): no LOD profile");
}

// The prefix is the stem up to its last underscore: "A_B_3.perm" gives "A_B".
void collect_permutations(report_contents& report) {
    for (const std::string& name : files_ending_in(report.folder, ".perm")) {
        const std::string stem = stem_of(name, ".perm");
        const std::size_t cut = stem.rfind('_');
        std::string text, why;
        permutation_entry entry;
        if (cut == std::string::npos) why = "its name is not <map stem>_<trait stem>_<trait>.perm";
        else if (!read_whole_file(path_of(report, name), text)) why = "it cannot be read";
        else parse_permutation_file(text, entry.results, why);
        if (!why.empty()) {
            report.notes.push_back(name + " skipped: " + why);
            continue;
        }
        entry.prefix = stem.substr(0, cut);
        report.permutations.push_back(std::move(entry));
    }
}

void collect_model_reports(report_contents& report) {
    // The first pass reads the files ending in qmm.out and the second those ending in qmm_add.out.
    // The first pass skips names ending in qmm_add.out, which also end in qmm.out. An unreadable
    // file gets the same note as a file with no table.
    for (const bool allele_pair : {false, true}) {
        const std::string suffix = allele_pair ? "qmm_add.out" : "qmm.out";
        for (const std::string& name : files_ending_in(report.folder, suffix)) {
            if (!allele_pair && name.size() >= 11 && name.compare(name.size() - 11, 11, "qmm_add.out") == 0) continue;
            std::string text;
            model_report r{.path = path_of(report, name), .allele_pair = allele_pair, .models = {}};
            if (read_whole_file(r.path, text)) r.models = parse_model_report(text);
            if (r.models.empty()) {
                report.notes.push_back(name + " skipped: no model table found in it");
                continue;
            }
            report.model_reports.push_back(std::move(r));
        }
    }
}

// Uses the profiles and permutations already collected. It makes one qtl_result for each trait of
// each profile file and takes the position and LOD from the file when they are finite, or from the
// support interval's peak otherwise.
void match_qtl_results(report_contents& report) {
    for (const lod_profile_file& file : report.profiles)
        for (const profile_trait& t : file.traits) {
            qtl_result q;
            q.group = file.map_stem;
            q.trait_stem = file.trait_stem;
            q.trait = t.number;
            q.trait_name = t.name;
            q.interval = lod_support_interval(t.positions, t.lods, support_lod_drop);
            q.best_position = std::isfinite(t.best_position) ? t.best_position : q.interval.peak_position;
            q.best_lod = std::isfinite(t.best_lod) ? t.best_lod : q.interval.peak_lod;
            q.variance_percent = t.variance_percent;
            q.permutations = find_permutations(report, file.prefix, t.number);
            if (q.permutations == nullptr)
                report.notes.push_back("trait " + std::to_string(t.number) + " (" + t.name + ") on " + file.map_stem +
                                       ": no permutation results (" + file.prefix + "_" + std::to_string(t.number) +
                                       ".perm), so no threshold");
            report.qtls.push_back(q);
        }
}

// Both the scan and the thresholds table have to parse, or the whole run becomes a note.
void collect_genome_runs(report_contents& report) {
    // a run is found by its scan with its thresholds beside it; the other tables may be absent
    for (const std::string& name : files_ending_in(report.folder, "_scan.tsv")) {
        genome_run run;
        run.prefix = stem_of(name, "_scan.tsv");
        const std::string thresholds_name = run.prefix + "_thresholds.tsv";
        if (!exists(report, thresholds_name)) {
            report.notes.push_back(name + " skipped: no " + thresholds_name + " beside it (not a genome scan's table)");
            continue;
        }
        std::string text, why;
        if (!read_whole_file(path_of(report, name), text)) why = name + ": it cannot be read";
        else if (!parse_genome_scan(text, run.scan, why)) why = name + ": " + why;
        else if (!read_whole_file(path_of(report, thresholds_name), text)) why = thresholds_name + ": it cannot be read";
        else if (!parse_genome_thresholds(text, run.thresholds, why)) why = thresholds_name + ": " + why;
        if (!why.empty()) {
            report.notes.push_back("genome scan " + run.prefix + " skipped: " + why);
            continue;
        }
        // the optional tables: each read when there, a note when absent or unreadable
        struct optional_table {
            const char* suffix;
            bool* found;
            const char* without;
        };
        // The found pointers point into run, so they are only used before run is moved into
        // report.genomes.
        const optional_table tables[] = {
            {"_peaks.tsv", &run.has_peaks, "no single-QTL peaks"},
            {"_qtl.tsv", &run.has_model, "no multiple-QTL model (a run with --single, or one made before the model search)"},
            {"_models.tsv", &run.has_steps, "no search path of the multiple-QTL models"}};
        for (const optional_table& t : tables) {
            const std::string table_name = run.prefix + t.suffix;
            if (!exists(report, table_name)) {
                report.notes.push_back("genome scan " + run.prefix + ": " + t.without + " (" + table_name + " is not there)");
                continue;
            }
            // The text buffer is reused, and why is reset for each table so that an earlier
            // message does not carry over.
            bool read = read_whole_file(path_of(report, table_name), text);
            why = read ? "" : "it cannot be read";
            if (read && std::string(t.suffix) == "_peaks.tsv") read = parse_genome_peaks(text, run.peaks, why);
            if (read && std::string(t.suffix) == "_qtl.tsv") read = parse_genome_qtls(text, run.qtls, why);
            if (read && std::string(t.suffix) == "_models.tsv") read = parse_model_steps(text, run.steps, why);
            if (!read) {
                report.notes.push_back(table_name + " skipped: " + why);
                continue;
            }
            *t.found = true;
        }
        // groups in their natural order, whatever order they were given in
        std::stable_sort(run.scan.groups.begin(), run.scan.groups.end(),
                         [](const scan_group& a, const scan_group& b) { return natural_less(a.group, b.group); });
        report.genomes.push_back(std::move(run));
    }
}

// A report whose file cannot be read, or that parse_map_report rejects, becomes a note instead of
// an entry.
void collect_map_reports(report_contents& report) {
    for (const std::string& name : files_ending_in(report.folder, ".mapout")) {
        std::string text, why;
        map_report r;
        r.path = path_of(report, name);
        r.stem = stem_of(name, ".mapout");
        if (!read_whole_file(r.path, text)) why = "it cannot be read";
        else parse_map_report(text, r, why);
        if (!why.empty()) {
            report.notes.push_back(name + " skipped: " + why);
            continue;
        }
        report.map_reports.push_back(std::move(r));
    }
}
