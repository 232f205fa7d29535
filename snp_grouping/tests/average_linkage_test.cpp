// Average-linkage clustering: the worked examples, the group labels, and the fast
// agglomeration against the direct scan of the whole triangle at every step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "average_linkage.h"
#include "marker_pair_tests.h"

namespace {

// Triangle from a list of the upper-triangle distances in the order (1,2), (1,3), (2,3), (1,4) ...
// (column by column, as triangle_index packs them).
std::vector<double> triangle(std::initializer_list<double> cells) { return std::vector<double>(cells); }

// The reference: at every step scan the columns g = 1..n-1 and in each the rows h < g, over
// active clusters, taking a distance whenever it is at most the smallest so far; then join
// h into g with the group-average update. Full n x n matrix.
std::vector<cluster_join> agglomerate_direct(int n, const std::vector<double>& packed) {
    std::vector<double> d(static_cast<std::size_t>(n) * n, 0.0);
    auto at = [&](int a, int b) -> double& { return d[static_cast<std::size_t>(a) * n + b]; };
    for (int g = 1; g < n; ++g)
        for (int h = 0; h < g; ++h) at(h, g) = at(g, h) = packed[triangle_index(h, g)];
    std::vector<bool> active(n, true);
    std::vector<double> size(n, 1.0);
    std::vector<cluster_join> joins;
    for (int step = 1; step < n; ++step) {
        double best = std::numeric_limits<double>::infinity();
        int bh = -1, bg = -1;
        for (int g = 1; g < n; ++g) {
            if (!active[g]) continue;
            for (int h = 0; h < g; ++h)
                if (active[h] && at(h, g) <= best) {
                    best = at(h, g);
                    bh = h;
                    bg = g;
                }
        }
        joins.push_back({best, bh, bg});
        active[bh] = false;
        for (int k = 0; k < n; ++k)
            if (active[k] && k != bg)
                at(k, bg) = at(bg, k) = (size[bg] * at(k, bg) + size[bh] * at(k, bh)) * (1.0 / (size[bg] + size[bh]));
        size[bg] = size[bg] + size[bh];
    }
    return joins;
}

struct expected_step {
    double height;
    int first, second;
};

void expect_merge_list(const std::vector<merge_step>& got, const std::vector<expected_step>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t s = 0; s < want.size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(s + 1));
        EXPECT_DOUBLE_EQ(got[s].height, want[s].height);
        EXPECT_EQ(got[s].first, want[s].first);
        EXPECT_EQ(got[s].second, want[s].second);
    }
}

// D(1,2) = 0.1, D(1,3) = 0.5, D(2,3) = 0.7: join 1 and 2 at 0.1; the distance of 3 to the
// pair is (0.5 + 0.7) / 2 = 0.6; join 3 with cluster 4 at 0.6.
TEST(average_linkage, three_markers_heights_identifiers_and_labels) {
    struct row {
        int group_count;
        std::vector<int> labels;
    };
    for (const row& r : std::vector<row>{{1, {1, 1, 1}}, {2, {1, 1, 2}}, {3, {1, 2, 3}}}) {
        SCOPED_TRACE("groups " + std::to_string(r.group_count));
        std::vector<double> d = triangle({0.1, 0.5, 0.7});
        std::vector<merge_step> merges;
        std::vector<int> labels;
        average_linkage(3, d, r.group_count, 1.0, merges, labels, nullptr);
        expect_merge_list(merges, {{0.1, 1, 2}, {0.6, 3, 4}});
        EXPECT_EQ(labels, r.labels);
    }
}

// All distances equal: the last pair in scan order, (2,3), is joined first; the average of
// two equal distances is that distance again.
TEST(average_linkage, ties_go_to_the_last_pair_in_scan_order) {
    std::vector<double> d = triangle({0.2, 0.2, 0.2});
    std::vector<merge_step> merges;
    std::vector<int> labels;
    average_linkage(3, d, 2, 1.0, merges, labels, nullptr);
    expect_merge_list(merges, {{0.2, 2, 3}, {0.2, 1, 4}});
    EXPECT_EQ(labels, (std::vector<int>{1, 2, 2}));
}

// Markers 2 and 4 close, 1 and 3 close: groups are numbered by their lowest marker.
TEST(average_linkage, groups_are_numbered_by_their_lowest_marker) {
    // (1,2) (1,3) (2,3) (1,4) (2,4) (3,4)
    std::vector<double> d = triangle({0.9, 0.2, 0.9, 0.9, 0.1, 0.9});
    std::vector<merge_step> merges;
    std::vector<int> labels;
    average_linkage(4, d, 2, 1.0, merges, labels, nullptr);
    expect_merge_list(merges, {{0.1, 2, 4}, {0.2, 1, 3}, {0.9, 5, 6}});
    EXPECT_EQ(labels, (std::vector<int>{1, 2, 1, 2}));
}

// Markers 1 and 3 join first; the new distance of 4 to them, (0.5 + (0.5 + 2^-53)) / 2, rounds to
// 0.5, tying with D(2,4) = 0.5: the joined cluster, later in scan order than marker 2, must win.
TEST(average_linkage, a_join_that_rounds_to_a_tie) {
    const double m = 0.5;
    const double above = std::nextafter(m, 1.0);
    // (1,2) (1,3) (2,3) (1,4) (2,4) (3,4)
    std::vector<double> d = triangle({0.9, 0.1, 0.9, m, m, above});
    std::vector<double> copy = d;
    std::vector<cluster_join> joins = agglomerate(4, copy, nullptr);
    std::vector<cluster_join> want = agglomerate_direct(4, d);
    ASSERT_EQ(joins.size(), 3u);
    EXPECT_EQ(want[1].h, 2);
    EXPECT_EQ(want[1].g, 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(joins[s].h, want[s].h) << s;
        EXPECT_EQ(joins[s].g, want[s].g) << s;
        EXPECT_EQ(joins[s].height, want[s].height) << s;
    }
}

TEST(average_linkage, labelling_stops_at_the_first_step_above_the_cut_off) {
    std::vector<double> d = triangle({0.1, 0.5, 0.7});
    std::vector<merge_step> merges;
    std::vector<int> labels;
    average_linkage(3, d, 1, 0.5, merges, labels, nullptr);
    EXPECT_EQ(labels, (std::vector<int>{1, 1, 2}));
    expect_merge_list(merges, {{0.1, 1, 2}, {0.6, 3, 4}});
}

TEST(average_linkage, one_marker_and_none) {
    for (int n : {0, 1}) {
        std::vector<double> d;
        std::vector<merge_step> merges;
        std::vector<int> labels;
        average_linkage(n, d, 1, 1.0, merges, labels, nullptr);
        EXPECT_TRUE(merges.empty());
        EXPECT_EQ(labels, std::vector<int>(n, 1));
    }
}

// Random matrices, most with values from a handful of levels so that ties are everywhere
// (exact zeros in blocks, as tightly linked markers give), compared step by step with the
// direct scan: same pairs, bitwise the same heights.
TEST(average_linkage, fast_agglomeration_matches_the_direct_scan) {
    std::mt19937 random(20240611);
    struct kind {
        const char* what;
        std::vector<double> levels;  // empty: continuous values
    };
    const std::vector<kind> kinds = {
        {"continuous", {}},
        {"three levels", {0.0, 0.5, 0.99}},
        {"two levels", {0.2, 0.99}},
        {"one level", {0.3}},
        {"eighths", {0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875}},
    };
    for (const kind& k : kinds) {
        for (int n : {2, 3, 4, 5, 6, 8, 16, 41, 90}) {
            // Many small matrices reach the rarer tie patterns; a few large ones the long runs.
            const int repeats = n <= 8 ? 300 : 6;
            for (int repeat = 0; repeat < repeats; ++repeat) {
                SCOPED_TRACE(std::string(k.what) + ", n " + std::to_string(n) + ", repeat " + std::to_string(repeat));
                std::vector<double> d(triangle_size(n));
                std::uniform_real_distribution<double> uniform(0.0, 0.99);
                std::uniform_int_distribution<int> pick(0, k.levels.empty() ? 0 : static_cast<int>(k.levels.size()) - 1);
                const int block = 1 + repeat % 6;  // markers in the same block of `block` are at 0
                for (int g = 1; g < n; ++g)
                    for (int h = 0; h < g; ++h) {
                        double v = k.levels.empty() ? uniform(random) : k.levels[pick(random)];
                        if (repeat % 2 == 1 && h / block == g / block) v = 0.0;
                        d[triangle_index(h, g)] = v;
                    }
                std::vector<cluster_join> want = agglomerate_direct(n, d);
                std::vector<double> work = d;
                std::vector<cluster_join> got = agglomerate(n, work, nullptr);
                ASSERT_EQ(got.size(), want.size());
                for (std::size_t s = 0; s < want.size(); ++s) {
                    ASSERT_EQ(got[s].h, want[s].h) << "step " << s + 1;
                    ASSERT_EQ(got[s].g, want[s].g) << "step " << s + 1;
                    ASSERT_EQ(got[s].height, want[s].height) << "step " << s + 1;
                }
            }
        }
    }
}

}  // namespace
