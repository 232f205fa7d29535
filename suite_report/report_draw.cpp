// Drawing every figure that the collected outputs allow, and writing the files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "qtl_significance.h"
#include "plain_text.h"
#include "report_contents.h"
#include "text_files.h"

namespace {

// A file name made of letters, digits, '.', '-' and '_' only, so that it needs no quoting in the page.
std::string safe_name(const std::string& text) {
    // Each character is either kept or replaced by '_', one for one, so the length never changes:
    // "run 1/yield" becomes "run_1_yield". The cast to unsigned char keeps std::isalnum defined
    // for bytes above 127.
    std::string name;
    for (const char c : text)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    return name;
}

void add_figure(report_contents& report, const std::string& folder, const std::string& section, const std::string& name,
                const drawn_figure& figure, const std::string& caption, const std::string& summary = {}) {
    // The entry records only the file name, relative to the figures folder, and is appended after
    // the SVG text is written, so report.figures lists figures in the order they are drawn.
    const std::string file = safe_name(name) + ".svg";
    write_text_output(folder + "/" + file, figure.svg);
    report.figures.push_back(figure_entry{section, file, caption, figure.width, summary});
}

bool significant(const qtl_result& q) {
    // thresholds[1] is the 95% threshold, the one the profile panels draw. A result without
    // permutations is never significant, so it never reaches a map.
    return q.permutations != nullptr && significance(q.best_lod, q.permutations->thresholds[1]) == qtl_verdict::significant;
}

// The genome figures of every genome run: per trait the genome-wide LOD figure and, with a model,
// its QTL effects. Returns the QTL (or, without a model, the peaks above the 95% threshold) of
// every group, labelled with their traits, for the maps.
std::map<std::string, std::vector<map_qtl>> draw_genome_figures(report_contents& report, const std::string& folder) {
    // Keyed by group name: marks from every run and every trait on the same group collect in one
    // list, in run order, then trait order.
    std::map<std::string, std::vector<map_qtl>> on_groups;
    for (const genome_run& run : report.genomes) {
        std::vector<std::string> group_names;
        for (const scan_group& g : run.scan.groups) group_names.push_back(g.group);
        // label_of falls back to the full group name when a QTL names a group that the scan does
        // not list.
        const std::vector<std::string> labels = short_group_names(group_names);
        auto label_of = [&](const std::string& group) {
            for (std::size_t k = 0; k < group_names.size(); ++k)
                if (group_names[k] == group) return labels[k];
            return group;
        };
        for (std::size_t t = 0; t < run.scan.traits.size(); ++t) {
            const std::string& trait = run.scan.traits[t];
            genome_figure figure;
            figure.trait = trait;
            // These stay NaN unless a thresholds row is found. A trait missing from
            // PREFIX_thresholds.tsv then draws no threshold lines, and its caption below leaves
            // them out.
            figure.thresholds = {NAN, NAN, NAN};
            if (const genome_thresholds* th = find_thresholds(run, trait)) {
                for (int k = 0; k < 3; ++k) figure.thresholds[k] = th->lods[k].value;
                figure.permutations = th->permutations.text;
            }
            for (std::size_t g = 0; g < run.scan.groups.size(); ++g) {
                const scan_group& sg = run.scan.groups[g];
                const linkage_map* map = find_map(report, sg.group);
                // There is one panel per scan group, in file order, so panel g matches
                // run.scan.groups[g]. sg.lods[t] assumes every group holds a LOD row for each
                // trait. A group without a loaded map gets no marker ticks.
                figure.panels.push_back(genome_panel{.label = labels[g],
                                                     .positions = sg.positions,
                                                     .lods = sg.lods[t],
                                                     .marker_positions = map ? map->positions : std::vector<double>{},
                                                     .marks = {}});
            }
            // The mark is taken by value. The panel receives it with its short label ("Q1" or "LOD
            // 5.2"). Only then is the copy relabelled with the trait ("yield Q1") and moved into
            // on_groups, where the marks of different traits share one map.
            auto add_mark = [&](const std::string& group, map_qtl mark, const std::string& map_label) {
                for (std::size_t g = 0; g < run.scan.groups.size(); ++g)
                    if (run.scan.groups[g].group == group) figure.panels[g].marks.push_back(mark);
                mark.label = map_label;
                on_groups[group].push_back(std::move(mark));
            };
            std::vector<effect_panel> effects;
            // A final model takes precedence: peaks are marked only for a run without
            // PREFIX_qtl.tsv, so one figure never mixes both kinds of mark.
            if (run.has_model) {
                figure.marks_meaning = "QTL of the final model";
                for (const genome_qtl& q : run.qtls) {
                    if (q.trait != trait) continue;
                    const std::string where = label_of(q.group) + " at " + q.position.text + " cM";
                    add_mark(q.group,
                             map_qtl{.label = "Q" + q.qtl,
                                     .position = q.position.value,
                                     .from = q.support_from.value,
                                     .to = q.support_to.value,
                                     .description = trait + " Q" + q.qtl + ": " + q.group + " at " + q.position.text +
                                                    " cM, support interval " + q.support_from.text + "-" + q.support_to.text +
                                                    " cM, LOD drop-one " + q.lod_drop_one.text + ", " + q.variance_pct.text +
                                                    "% of the variance"},
                             trait + " Q" + q.qtl);
                    // One effects panel per QTL of this trait. The comma sets each effect and its
                    // standard error in one statement; an aliased effect stays NaN, taken from its
                    // table_number.
                    effect_panel panel{.label = "Q" + q.qtl + ": " + where, .effects = {}, .errors = {}};
                    for (int h = 0; h < 8; ++h) panel.effects[h] = q.effects[h].value, panel.errors[h] = q.errors[h].value;
                    effects.push_back(panel);
                }
            } else if (run.has_peaks) {
                figure.marks_meaning = "peaks above the 95% threshold";
                for (const genome_peak& p : run.peaks) {
                    // Peaks of other traits, and peaks not above 95%, are skipped, so a trait can
                    // end up with no marks at all.
                    if (p.trait != trait || !p.above_95) continue;
                    add_mark(p.group,
                             map_qtl{.label = "LOD " + p.lod.text,
                                     .position = p.position.value,
                                     .from = p.support_from.value,
                                     .to = p.support_to.value,
                                     .description = trait + ": peak on " + p.group + " at " + p.position.text + " cM, LOD " +
                                                    p.lod.text + ", support interval " + p.support_from.text + "-" +
                                                    p.support_to.text + " cM, " + p.variance_pct.text + "% of the variance"},
                             trait);
                }
            }
            std::string caption = "Genome-wide LOD of " + trait + " (" + run.prefix + "_scan.tsv) along " +
                                  std::to_string(run.scan.groups.size()) + " linkage groups";
            // thresholds[1] stands for the whole set here: the 90/95/99% phrase appears only when
            // the 95% threshold is a finite number.
            if (std::isfinite(figure.thresholds[1]))
                caption += ", with the genome-wide 90/95/99% thresholds from " + figure.permutations + " permutations (" +
                           run.prefix + "_thresholds.tsv)";
            if (run.has_model)
                caption += "; marked: the QTL of the final multiple-QTL model with their support intervals (" + run.prefix + "_qtl.tsv)";
            else if (run.has_peaks)
                caption += "; marked: the peaks above the 95% threshold with their 1.5-LOD support intervals (" + run.prefix +
                           "_peaks.tsv)";
            // marked decides the summary, which is non-empty only for a trait with no mark in any
            // group.
            bool marked = false;
            for (const genome_panel& panel : figure.panels) marked = marked || !panel.marks.empty();
            // a trait without a QTL is folded on the page under this title
            const std::string summary = marked ? "" : "Genome-wide LOD of " + trait + (run.has_model ? " (no QTL in its model)" : " (no peak above 95%)");
            // The file becomes genome_PREFIX_TRAIT.svg after safe_name: trait "dry matter" in run
            // "all" gives genome_all_dry_matter.svg.
            add_figure(report, folder, "genome", "genome_" + run.prefix + "_" + trait, draw_genome_lod(figure), caption + ".", summary);
            // effects is non-empty only when the run has a model with at least one QTL of this
            // trait.
            if (!effects.empty())
                add_figure(report, folder, "effects", "effects_" + run.prefix + "_" + trait, draw_qtl_effects(trait, effects),
                           "Effects of the homologues of each QTL of " + trait + " in its final model, with one standard error " +
                               "either side (" + run.prefix + "_qtl.tsv).");
        }
    }
    return on_groups;
}

// All maps side by side: those of snp_map's report when there is one, otherwise those of the
// genome scan's groups; the QTL of the genome runs on them.
void draw_genome_map_figure(report_contents& report, const std::string& folder,
                            const std::map<std::string, std::vector<map_qtl>>& qtls) {
    // stems collects the map stems that have a loaded .map file. source names the file they were
    // listed in, for the caption.
    std::vector<std::string> stems;
    std::string source;
    // The first map report that lists at least one loaded map wins. The last four characters of
    // map_file (".map") are cut, so "pop_LG3.map" gives the stem "pop_LG3"; a name of four
    // characters or fewer is skipped.
    for (const map_report& r : report.map_reports) {
        for (const mapped_group& g : r.groups)
            if (g.map_file.size() > 4 && find_map(report, g.map_file.substr(0, g.map_file.size() - 4)))
                stems.push_back(g.map_file.substr(0, g.map_file.size() - 4));
        source = r.stem + ".mapout";
        if (!stems.empty()) break;
    }
    // Without a usable map report, the first genome run whose scan groups have loaded maps
    // supplies the stems.
    if (stems.empty())
        for (const genome_run& run : report.genomes) {
            for (const scan_group& g : run.scan.groups)
                if (find_map(report, g.group)) stems.push_back(g.group);
            source = run.prefix + "_scan.tsv";
            if (!stems.empty()) break;
        }
    // If no group has a loaded map, no genome map figure is drawn and no note is added.
    if (stems.empty()) return;
    // Natural order, so LG2 sits before LG10 whatever order the report or scan listed them in.
    std::sort(stems.begin(), stems.end(), [](const std::string& a, const std::string& b) { return natural_less(a, b); });
    const std::vector<std::string> labels = short_group_names(stems);
    std::vector<genome_map_group> groups;
    for (std::size_t k = 0; k < stems.size(); ++k) {
        // A group with no entry in the QTL map is drawn with its markers only.
        const auto found = qtls.find(stems[k]);
        groups.push_back(genome_map_group{.label = labels[k],
                                          .positions = find_map(report, stems[k])->positions,
                                          .qtls = found == qtls.end() ? std::vector<map_qtl>{} : found->second});
    }
    std::string title = "Linkage maps";
    // cut is the length of the prefix that short_group_names removed, and the title drops its
    // trailing separator too. With stems example_LG1 and example_LG2 and labels LG1 and LG2, cut
    // is 8 and the title becomes "Linkage maps of example".
    const std::size_t cut = stems[0].size() - labels[0].size();
    if (stems.size() > 1 && cut > 0) title += " of " + stems[0].substr(0, cut - 1);
    add_figure(report, folder, "genome_map", "genome_map", draw_genome_map(groups, title),
               "All linkage groups (" + std::to_string(stems.size()) + ", the maps of " + source +
                   ") on one position scale, a tick at every marker, with the QTL of the genome scan beside them, each " +
                   "labelled with its trait.");
}

}  // namespace

// Each '\n'-ended piece becomes one record through end_record. A final '\n' adds no empty record,
// but an empty line in the middle does, and empty text writes none: "a\n\nb" gives "a", "" and
// "b".
void write_text_output(const std::string& path, std::string_view text) {
    out_file* out = open_output_staged(20, path);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out->pending.append(text.substr(start, end - start));
        end_record(out);
        start = end + 1;
    }
    close_output(out);
}

void draw_figures(report_contents& report, const std::string& folder) {
    // LOD profiles: one figure per trait, its linkage groups side by side
    std::map<std::pair<std::string, int>, profile_figure> profiles;
    // Profiles are grouped by trait stem (the file's prefix when the stem is empty) and trait
    // number. The same trait mapped on several groups therefore becomes one figure with a panel
    // per file, and std::map orders the figures by stem, then number.
    for (const lod_profile_file& file : report.profiles)
        for (const profile_trait& t : file.traits) {
            profile_figure& f = profiles[{file.trait_stem.empty() ? file.prefix : file.trait_stem, t.number}];
            // The first file's trait name is kept for the whole figure.
            if (f.trait_name.empty()) f.trait_name = t.name;
            // Permutations are looked up by each file's full A_B prefix, so each panel carries its
            // own 95% threshold. Without them, the threshold is NaN and the count 0.
            const permutation_results* perm = find_permutations(report, file.prefix, t.number);
            f.panels.push_back(profile_panel{.group_label = file.map_stem,
                                             .positions = t.positions,
                                             .lods = t.lods,
                                             .marker_positions = file.marker_positions,
                                             .threshold = perm ? perm->thresholds[1] : NAN,
                                             .permutations = perm ? static_cast<int>(perm->maxima.size()) : 0});
        }
    for (const auto& [key, figure] : profiles) {
        std::string caption = "LOD profile of " + figure.trait_name + " (trait " + std::to_string(key.second) + " of " +
                              key.first + ".qua)";
        caption += figure.panels.size() == 1 ? " along " + figure.panels[0].group_label
                                             : " along " + std::to_string(figure.panels.size()) + " linkage groups";
        caption += ". Shaded: the 1.5-LOD support interval around the highest LOD; ticks: marker positions.";
        add_figure(report, folder, "qtl", "lod_" + key.first + "_trait" + std::to_string(key.second), draw_lod_profile(figure),
                   caption);
    }

    // the genome: per trait its LOD along all groups, the effects of its QTL; all maps with every QTL
    std::map<std::string, std::vector<map_qtl>> genome_qtls = draw_genome_figures(report, folder);
    // The genome figures are drawn before the maps, because each map shows the QTL of the genome
    // models that draw_genome_figures returns.
    draw_genome_map_figure(report, folder, genome_qtls);

    // maps, with the QTLs above their 95% permutation threshold on them, and those of the genome's models
    for (std::size_t m = 0; m < report.maps.size(); ++m) {
        // map_pairs is indexed alongside maps, so it must hold one matrix per map, in the same
        // order.
        const linkage_map& map = report.maps[m];
        std::vector<map_qtl> qtls;
        // Only the interval-mapping results of this map that are significant at 95% and have a
        // support interval found are kept.
        for (const qtl_result& q : report.qtls)
            if (q.group == map.stem && significant(q) && q.interval.found)
                qtls.push_back(map_qtl{.label = q.trait_name,
                                       .position = q.interval.peak_position,
                                       .from = q.interval.from,
                                       .to = q.interval.to,
                                       .description = q.trait_name + ": best position " + fixed_text(q.interval.peak_position, 1) +
                                                      " cM, LOD " + fixed_text(q.interval.peak_lod, 2) + ", support interval " +
                                                      fixed_text(q.interval.from, 1) + "-" + fixed_text(q.interval.to, 1) + " cM"});
        // The interval-mapping QTL come first. This count lets the caption tag each QTL by its
        // source once the genome models' QTL are appended.
        const std::size_t interval_mapping = qtls.size();
        if (const auto found = genome_qtls.find(map.stem); found != genome_qtls.end())
            qtls.insert(qtls.end(), found->second.begin(), found->second.end());
        std::string caption = "Linkage map " + map.stem + ": every marker's phase in its own row (P1 homologues 1-4, P2 " +
                              "homologues 5-8; a filled cell: the homologue carries the scored allele).";
        if (!qtls.empty()) {
            caption += " QTL:";
            for (std::size_t k = 0; k < qtls.size(); ++k)
                caption += " " + qtls[k].label + (k < interval_mapping ? " (interval mapping)" : " (genome model)") + " at " +
                           fixed_text(qtls[k].position, 1) + " cM, support interval " + fixed_text(qtls[k].from, 1) + "-" +
                           fixed_text(qtls[k].to, 1) + " cM;";
            // Turns the last ';' into the closing full stop. qtls is non-empty here, so there is
            // always one to replace.
            caption.back() = '.';
        }
        add_figure(report, folder, "maps", "map_" + map.stem, draw_linkage_map(map, qtls), caption,
                   "Linkage map " + map.stem + " (" + std::to_string(map.names.size()) + " markers" +
                       (qtls.empty() ? "" : ", " + std::to_string(qtls.size()) + " QTL") + ")");

        const pair_matrix& pairs = report.map_pairs[m];
        // A map without pair results gets no heatmap. The note is added only when some .SNPpwd
        // file was read, so a folder with no pair files gets no note for every map.
        if (pairs.pairs_found == 0) {
            if (!report.pairwise.empty())
                report.notes.push_back(map.stem + ".map: no pair result for its markers in any .SNPpwd file: no heatmap");
            continue;
        }
        // All n(n-1)/2 pairs of n markers, computed in long long: 200 markers give 19900.
        const long long all = static_cast<long long>(pairs.n) * (pairs.n - 1) / 2;
        add_figure(report, folder, "pairs", "heatmap_" + map.stem, draw_pair_heatmap(map, pairs),
                   "Pairwise linkage of the markers of " + map.stem + " in map order: recombination fraction above the " +
                       "diagonal, LOD below (" + std::to_string(pairs.pairs_found) + " of " + std::to_string(all) +
                       " pairs found; light grey: no result; darker grey: LOD below 1).",
                   "Pairwise linkage in " + map.stem + " (" + std::to_string(pairs.n) + " markers)");
    }

    // One tree figure per .SNPchi file, added after the maps and heatmaps.
    for (const grouping_tree& tree : report.trees)
        add_figure(report, folder, "groups", "tree_" + tree.stem, draw_grouping_tree(tree),
                   "Average-linkage tree of " + tree.stem + ".SNPchi, cut into " + std::to_string(tree.group_count) +
                       " groups (coloured; grey branches join groups).");
}
