// Average-linkage clustering of markers, its merge list and the cut into groups.
#include "average_linkage.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "marker_pair_tests.h"
#include "record_layout.h"

namespace {

// Start value of every minimum search. Because the searches compare with <=, any real distance,
// even an infinite one, replaces it, while a NaN cell never does, so a column whose active rows
// are all NaN keeps row -1.
constexpr double no_distance = std::numeric_limits<double>::infinity();

void write_position(out_file* progress, int number) {
    static const record_layout position_record = parse_layout("A, I");
    if (progress) write_record(progress, position_record, {"position: ", number});
}

// Smallest distance of each active column over its active rows, and the last row holding it.
struct column_minima {
    std::vector<double> value;   // [n]
    std::vector<int> row;        // [n]; -1 when the column has no active row
};

// Column g's rows 0 .. g-1 lie side by side from triangle_index(0, g). The <= keeps the last
// active row holding the smallest value: values 0.3, 0.1, 0.1 in rows 0 to 2 give 0.1 at row 2.
void rescan_column(const std::vector<double>& distance, const std::vector<char>& active, int g,
                   column_minima& minima) {
    const double* column = distance.data() + triangle_index(0, g);
    double best = no_distance;
    int row = -1;
    for (int h = 0; h < g; ++h)
        if (active[h] && column[h] <= best) {
            best = column[h];
            row = h;
        }
    minima.value[g] = best;
    minima.row[g] = row;
}

}  // namespace

std::vector<cluster_join> agglomerate(int n, std::vector<double>& distance, out_file* progress) {
    std::vector<cluster_join> joins;
    if (n < 2) return joins;
    joins.reserve(n - 1);
    std::vector<char> active(n, 1);
    std::vector<double> size(n, 1.0);
    column_minima minima{std::vector<double>(n, no_distance), std::vector<int>(n, -1)};
    // Column 0 has no rows, so it keeps row -1 and is never chosen.
    for (int g = 1; g < n; ++g) rescan_column(distance, active, g, minima);

    auto cell = [&](int a, int b) -> double& {
        return a < b ? distance[triangle_index(a, b)] : distance[triangle_index(b, a)];
    };

    for (int step = 1; step < n; ++step) {
        write_position(progress, step);

        // The last column in scan order holding the smallest column minimum; its recorded row
        // is the last row in that column holding it.
        double best = no_distance;
        int g = -1;
        for (int c = 1; c < n; ++c)
            if (active[c] && minima.row[c] >= 0 && minima.value[c] <= best) {
                best = minima.value[c];
                g = c;
            }
        // When this happens, joins holds fewer than n - 1 steps.
        if (g < 0) break;  // only undefined distances are left
        const int h = minima.row[g];
        joins.push_back({best, h, g});

        // h is deactivated first so that the update loop skips it; its cells stay in place for
        // cell(k, h).
        active[h] = 0;
        const double size_g = size[g];
        const double size_h = size[h];
        const double scale = 1.0 / (size_g + size_h);
        for (int k = 0; k < n; ++k)
            if (active[k] && k != g) {
                double& to_g = cell(k, g);
                // Example: size_g 2, size_h 1, D(k,g) 0.3 and D(k,h) 0.6 give (0.6 + 0.6) / 3 =
                // 0.4.
                to_g = (size_g * to_g + size_h * cell(k, h)) * scale;
            }
        size[g] = size_g + size_h;

        // Repairs: column g changed whole; later columns lost row h and saw row g change.
        rescan_column(distance, active, g, minima);
        // Columns up to h never held row h. Columns between h and g only lost row h, because their
        // changed cell (c, g) lies in column g, which was just rescanned.
        for (int c = h + 1; c < n; ++c) {
            if (!active[c] || c == g) continue;
            if (minima.row[c] == h) {
                rescan_column(distance, active, c, minima);
            } else if (c > g) {
                const double value = distance[triangle_index(g, c)];
                // If g already held the minimum, a value no larger keeps it there. A larger value
                // may leave another row smallest, so the column is rescanned.
                if (minima.row[c] == g) {
                    if (value <= minima.value[c])
                        minima.value[c] = value;
                    else
                        rescan_column(distance, active, c, minima);
                } else if (value < minima.value[c] || (value == minima.value[c] && g > minima.row[c])) {
                    // A smaller value, or an equal one in the later row g, takes over, which keeps
                    // the last-row tie rule.
                    minima.value[c] = value;
                    minima.row[c] = g;
                }
            }
        }
    }
    return joins;
}

void name_clusters(int n, const std::vector<cluster_join>& joins, int group_count, double cut_off,
                   std::vector<merge_step>& merge_list, std::vector<int>& group_label, out_file* progress) {
    merge_list.clear();
    merge_list.reserve(joins.size());
    std::vector<int> identifier(n);
    // identifier[m] is the merge-list identifier of the cluster that marker m stands for: 1 to n
    // at first, then n + s once m was the g of step s. For n = 3 with joins (0,1) then (1,2), step
    // 1 joins 1 and 2 into 4, and step 2 joins 3 and 4 into 5.
    std::iota(identifier.begin(), identifier.end(), 1);
    // Union of the clusters joined by the steps that count for the labels.
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int m) {
        while (parent[m] != m) m = parent[m] = parent[parent[m]];
        return m;
    };
    // With group_count n or more this is 0 or below, so no step joins anything.
    const long long last_label_step = static_cast<long long>(n) - group_count;
    bool labelling = true;

    for (std::size_t i = 0; i < joins.size(); ++i) {
        const int step = static_cast<int>(i) + 1;
        const cluster_join& join = joins[i];
        // Position numbers go on from n, after those that agglomerate wrote.
        write_position(progress, n + step - 1);
        // Once off, labelling stays off for every later step, even a lower one.
        if (join.height > cut_off) labelling = false;
        const int a = identifier[join.h];
        const int b = identifier[join.g];
        merge_list.push_back({std::max(join.height, 0.0), std::min(a, b), std::max(a, b)});
        identifier[join.g] = n + step;
        if (labelling && step <= last_label_step) parent[root(join.h)] = root(join.g);
    }

    group_label.assign(n, 0);
    std::vector<int> label_of_root(n, 0);
    int labels = 0;
    // Markers are visited in increasing order, so each group takes the next label at its
    // lowest-numbered marker. If more roots are left than group_count, the labels run past
    // group_count.
    for (int m = 0; m < n; ++m) {
        const int r = root(m);
        if (label_of_root[r] == 0) label_of_root[r] = ++labels;
        group_label[m] = label_of_root[r];
    }
}

void average_linkage(int n, std::vector<double>& distance, int group_count, double cut_off,
                     std::vector<merge_step>& merge_list, std::vector<int>& group_label, out_file* progress) {
    std::vector<cluster_join> joins = agglomerate(n, distance, progress);
    name_clusters(n, joins, group_count, cut_off, merge_list, group_label, progress);
}
