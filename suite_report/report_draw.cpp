// Drawing every figure that the collected outputs allow, and writing the files.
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
    std::string name;
    for (const char c : text)
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '_';
    return name;
}

void add_figure(report_contents& report, const std::string& folder, const std::string& section, const std::string& name,
                const drawn_figure& figure, const std::string& caption) {
    const std::string file = safe_name(name) + ".svg";
    write_text_output(folder + "/" + file, figure.svg);
    report.figures.push_back(figure_entry{section, file, caption, figure.width});
}

bool significant(const qtl_result& q) {
    return q.permutations != nullptr && significance(q.best_lod, q.permutations->thresholds[1]) == qtl_verdict::significant;
}

}  // namespace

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
    for (const lod_profile_file& file : report.profiles)
        for (const profile_trait& t : file.traits) {
            profile_figure& f = profiles[{file.trait_stem.empty() ? file.prefix : file.trait_stem, t.number}];
            if (f.trait_name.empty()) f.trait_name = t.name;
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

    // maps, with the QTLs above their 95% permutation threshold on them
    for (std::size_t m = 0; m < report.maps.size(); ++m) {
        const linkage_map& map = report.maps[m];
        std::vector<map_qtl> qtls;
        for (const qtl_result& q : report.qtls)
            if (q.group == map.stem && significant(q) && q.interval.found) qtls.push_back(map_qtl{q.trait_name, q.interval});
        std::string caption = "Linkage map " + map.stem + ": the homologues 1-4 of P1 and 5-8 of P2; a band marks each " +
                              "marker's scored allele on the homologues that carry it.";
        if (!qtls.empty()) {
            caption += " QTL:";
            for (const map_qtl& q : qtls)
                caption += " " + q.trait_name + " at " + fixed_text(q.interval.peak_position, 1) + " cM (support interval " +
                           fixed_text(q.interval.from, 1) + "-" + fixed_text(q.interval.to, 1) + " cM);";
            caption.back() = '.';
        }
        add_figure(report, folder, "maps", "map_" + map.stem, draw_linkage_map(map, qtls), caption);

        const pair_matrix& pairs = report.map_pairs[m];
        if (pairs.pairs_found == 0) {
            if (!report.pairwise.empty())
                report.notes.push_back(map.stem + ".map: no pair result for its markers in any .SNPpwd file: no heatmap");
            continue;
        }
        const long long all = static_cast<long long>(pairs.n) * (pairs.n - 1) / 2;
        add_figure(report, folder, "pairs", "heatmap_" + map.stem, draw_pair_heatmap(map, pairs),
                   "Pairwise linkage of the markers of " + map.stem + " in map order: recombination fraction above the " +
                       "diagonal, LOD below (" + std::to_string(pairs.pairs_found) + " of " + std::to_string(all) +
                       " pairs found; grey: no result).");
    }

    for (const grouping_tree& tree : report.trees)
        add_figure(report, folder, "groups", "tree_" + tree.stem, draw_grouping_tree(tree),
                   "Average-linkage tree of " + tree.stem + ".SNPchi, cut into " + std::to_string(tree.group_count) +
                       " groups (coloured; grey branches join groups).");
}
