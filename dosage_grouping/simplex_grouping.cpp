// Single-linkage grouping of simplex markers, group prefixes, new names and the renaming step.
#include "simplex_grouping.h"

#include <algorithm>

#include "free_form.h"
#include "plain_text.h"
#include "record_layout.h"

// The distance of a pair is the share of offspring scored in both (no 9 in either column) whose
// dosages differ. For example, 2 differing of 32 scored in both gives 1 - 30/32 = 0.0625. Only the
// off-diagonal cells are written, so the diagonal keeps the 1.0 of the assign.
void simplex_distances(const class_list& list, int individual_count, std::vector<double>& distance) {
    const int n = list_size(list);
    distance.assign(static_cast<std::size_t>(n) * n, 1.0);
    for (int a = 0; a < n; ++a) {
        const int* da = entry_dosages(list, a, individual_count);
        for (int b = a + 1; b < n; ++b) {
            const int* db = entry_dosages(list, b, individual_count);
            int both = 0, equal = 0;
            for (int i = 0; i < individual_count; ++i) {
                if (da[i] == 9 || db[i] == 9) continue;
                ++both;
                if (da[i] == db[i]) ++equal;
            }
            double d = 1.0;   // nothing scored in both: the pair is kept apart
            if (both > 0) {
                // The ratio is taken in single precision, so d carries float rounding. With 2
                // equal of 3 scored, d is 1 minus the float value of 2/3, not the double 1/3, and
                // the thresholds of the cut are compared against such values.
                float similarity = static_cast<float>(equal) / static_cast<float>(both);
                d = 1.0 - static_cast<double>(similarity);
            }
            distance[static_cast<std::size_t>(a) * n + b] = d;
            distance[static_cast<std::size_t>(b) * n + a] = d;
        }
    }
}

// Each step scans every pair of active rows i < j for the smallest distance. Row i is absorbed and
// row j goes on as the merged cluster, so the survivor is always the higher position. Row j is
// then set to the minimum of the two rows' distances, which is single linkage. With n of 0 or 1 no
// step runs and the list is empty.
std::vector<merge_step> single_linkage(std::vector<double>& distance, int n) {
    std::vector<merge_step> merges;
    std::vector<char> active(n, 1);
    auto at = [&](int i, int j) -> double& { return distance[static_cast<std::size_t>(i) * n + j]; };
    for (int step = 0; step + 1 < n; ++step) {
        int best_i = -1, best_j = -1;
        // The starting value of best is never compared: the best_i < 0 test takes the first active
        // pair unconditionally.
        double best = 0.0;
        for (int j = 1; j < n; ++j) {
            if (!active[j]) continue;
            for (int i = 0; i < j; ++i) {
                if (!active[i]) continue;
                // a later pair of equal distance is taken in place of the earlier one
                if (best_i < 0 || at(i, j) <= best) {
                    best = at(i, j);
                    best_i = i;
                    best_j = j;
                }
            }
        }
        merges.push_back({best_i, best_j, best});
        // Row best_i is dropped before the update, so the loop below skips it. Its stale cells are
        // never read again.
        active[best_i] = 0;
        for (int m = 0; m < n; ++m) {
            if (!active[m] || m == best_j) continue;
            double d = std::min(at(best_i, m), at(best_j, m));
            at(best_j, m) = d;
            at(m, best_j) = d;
        }
    }
    return merges;
}

// Labels start as positions, and each merge relabels the absorbed cluster with the survivor's
// position. An active cluster's label therefore always equals the position the merge list uses for
// it. The loop stops at the first merge above threshold. The n - 2 limit leaves at least two
// groups whenever n >= 2.
int cut_groups(const std::vector<merge_step>& merges, int n, double threshold, std::vector<int>& group) {
    std::vector<int> cluster(n);
    for (int m = 0; m < n; ++m) cluster[m] = m;
    // The last merge, which would leave one group, is never applied.
    for (int k = 0; k < static_cast<int>(merges.size()) && k < n - 2; ++k) {
        if (merges[k].level > threshold) break;
        for (int m = 0; m < n; ++m)
            if (cluster[m] == merges[k].absorbed) cluster[m] = merges[k].survivor;
    }
    // Groups are numbered in the order of their lowest-position member. For example, labels [4, 4,
    // 1, 4] become groups [1, 1, 2, 1].
    std::vector<int> number_of_cluster(n, 0);
    group.assign(n, 0);
    int groups = 0;
    for (int m = 0; m < n; ++m) {
        int& number = number_of_cluster[cluster[m]];
        if (number == 0) number = ++groups;
        group[m] = number;
    }
    return groups;
}

// Groups 1 to 26 get one letter, 27 to 52 two and 53 to 78 three of the same letter. Groups 79 to
// 182 get a letter and a digit 1 to 4: g = 80 gives "B1_", g = 105 gives "A2_" and g = 182 gives
// "Z4_". From 183 on, the digit is 5.
std::string group_prefix(int g) {
    auto letter = [](int offset) { return static_cast<char>((65 + offset) & 0xFF); };
    if (g <= 26) return std::string(1, letter(g - 1)) + "_";
    if (g <= 52) return std::string(2, letter(g - 27)) + "_";
    if (g <= 78) return std::string(3, letter(g - 53)) + "_";
    if (g >= 183) return std::string(1, letter(g - 183)) + "5_";
    int block = (g - 79) / 26;                  // 0 to 3: digits 1 to 4
    return std::string(1, letter(g - 79 - 26 * block)) + static_cast<char>('1' + block) + "_";
}

// The 40-character width matches the A40 fields the names are written with.
std::string initial_new_name() {
    std::string name = "_";
    name.resize(40, ' ');
    return name;
}

// The three passes run at 0.30, then 0.20, then 0.10, and each prepends the marker's group prefix
// to its name. Thus group 2 at 0.30, 5 at 0.20 and 7 at 0.10 give "B__", then "E_B__", then
// "G_E_B__", followed by blanks. parent_file receives the whole relabelled list after every pass,
// so it holds three copies, the last with the full names.
void group_simplex_markers(out_file* pair_file, out_file* parent_file, int parent, std::string_view configuration,
                           const class_list& simplex, int individual_count, const dosage_layouts& layouts,
                           std::vector<std::string>& new_names) {
    static const record_layout count_line = parse_layout("A, F5.2, A, I4");
    static const record_layout size_line = parse_layout("2I5");
    static const record_layout parent_line = parse_layout("A, I2");
    static const record_layout names_line = parse_layout("2A40");

    const int n = list_size(simplex);
    const int individuals = individual_count;
    // Any names the caller left in new_names are replaced by one fresh name per entry.
    new_names.assign(n, initial_new_name());

    write_free(pair_file);
    write_free(pair_file, parent == 1 ? "Single linkage clustering for parent 1"
                                      : "Single linkage clustering for parent 2");
    write_free(pair_file);

    std::vector<double> distance;
    simplex_distances(simplex, individuals, distance);
    std::vector<merge_step> merges = single_linkage(distance, n);

    // The thresholds are the single-precision multiples of 0.1.
    const float thresholds[3] = {0.1f * 3.0f, 0.1f * 2.0f, 0.1f * 1.0f};
    std::vector<int> group;
    std::vector<int> group_size;
    field_buffer values;
    for (float t : thresholds) {
        const int groups = cut_groups(merges, n, static_cast<double>(t), group);
        // Group numbers start at 1, so entry 0 of group_size stays unused.
        group_size.assign(groups + 1, 0);
        for (int m = 0; m < n; ++m) ++group_size[group[m]];

        write_free(pair_file);
        write_record(pair_file, count_line, {"Number of groups at threshold ", static_cast<double>(t), " is ", groups});
        write_free(pair_file, "no. Milligan group is ", groups);
        for (int g = 1; g <= groups; ++g) write_record(pair_file, size_line, {g, group_size[g]});
        write_free(pair_file);
        write_record(pair_file, parent_line, {"Linkage groups from parent ", parent});
        for (int g = 1; g <= groups; ++g) {
            write_free(pair_file);
            write_free(pair_file, "Linkage group ", g);
            write_free(pair_file, individuals, group_size[g]);
            const std::string prefix = group_prefix(g);
            for (int m = 0; m < n; ++m) {
                if (group[m] != g) continue;
                // Prepending lengthens the name, and cutting back to 40 drops trailing blanks
                // first, so the width stays fixed.
                new_names[m] = (prefix + new_names[m]).substr(0, 40);
                write_record(pair_file, names_line, {new_names[m], simplex.name[m]});
                values.clear();
                values.emplace_back(configuration);
                add_dosages(values, entry_dosages(simplex, m, individuals), individuals);
                write_record(pair_file, layouts.group_member, values);
            }
        }

        write_record(parent_file, parent_line, {"Relabelled simplex markers from parent ", parent});
        write_free(parent_file, individuals, n);
        for (int m = 0; m < n; ++m) {
            values.clear();
            values.emplace_back(simplex.name[m]);
            values.emplace_back(new_names[m]);
            values.emplace_back(configuration);
            add_dosages(values, entry_dosages(simplex, m, individuals), individuals);
            write_record(parent_file, layouts.relabelled, values);
        }
    }
}

namespace {

// Position of the first entry of the list with this name, or -1.
int find_entry(const class_list& list, std::string_view name) {
    // Names are compared without trailing blanks, so padded and unpadded forms match. With
    // duplicate names, the first entry wins.
    std::string_view wanted = trim_trailing_blanks(name);
    for (int e = 0; e < list_size(list); ++e)
        if (trim_trailing_blanks(list.name[e]) == wanted) return e;
    return -1;
}

}  // namespace

// Each kept name is looked up in parent 1's list first and in parent 2's only when parent 1 has no
// such entry. A kept name found in neither list keeps "Blank".
void rename_kept_markers(out_file* report, const std::vector<std::string>& kept_names,
                         const named_simplex_list& parent1, const named_simplex_list& parent2) {
    static const record_layout progress_line = parse_layout("A, I");
    static const record_layout match_line = parse_layout("I4, 2X, 3A40");
    static const record_layout renamed_line = parse_layout("A40, 4X, A40");

    std::string blank = "Blank";
    blank.resize(40, ' ');
    std::vector<std::string> new_name(kept_names.size(), blank);
    for (std::size_t k = 0; k < kept_names.size(); ++k) {
        const int number = static_cast<int>(k) + 1;
        // The console progress numbers start at 101 for the first kept marker.
        write_record(console_output(), progress_line, {"position ", 100 + number});
        for (const named_simplex_list* parent : {&parent1, &parent2}) {
            int e = find_entry(*parent->simplex, kept_names[k]);
            if (e < 0) continue;
            // A parent whose list was too short to group gave no new names.
            if (parent->grouped) {
                new_name[k] = (*parent->new_names)[e];
                write_record(report, match_line, {number, parent->simplex->name[e], kept_names[k], new_name[k]});
            }
            // The first parent holding the name ends the search even when that parent was not
            // grouped, so parent 2 is then not tried and the name stays "Blank".
            break;
        }
    }
    write_free(report);
    write_free(report, "Renamed loci");
    for (std::size_t k = 0; k < kept_names.size(); ++k)
        write_record(report, renamed_line, {kept_names[k], new_name[k]});
}
