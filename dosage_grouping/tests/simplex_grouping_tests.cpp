// Single-linkage grouping of simplex markers: distances, merges, cuts and group prefixes.
#include <gtest/gtest.h>

#include <vector>

#include "simplex_grouping.h"

namespace {

class_list make_list(const std::vector<std::vector<int>>& markers) {
    class_list list;
    for (std::size_t m = 0; m < markers.size(); ++m)
        append_entry(list, "m" + std::to_string(m + 1), markers[m].data(), static_cast<int>(markers[m].size()));
    return list;
}

TEST(simplex_distances, share_of_differing_scores_among_both_scored) {
    class_list list = make_list({
        {0, 1, 0, 1, 9},
        {0, 1, 1, 1, 0},   // one of four differs from m1
        {1, 0, 1, 0, 1},   // always opposite to m1
        {9, 9, 9, 9, 1},   // nothing scored in common with m1
    });
    std::vector<double> d;
    simplex_distances(list, 5, d);
    ASSERT_EQ(d.size(), 16u);
    EXPECT_DOUBLE_EQ(d[0 * 4 + 1], 0.25);
    EXPECT_DOUBLE_EQ(d[1 * 4 + 0], 0.25);
    EXPECT_DOUBLE_EQ(d[0 * 4 + 2], 1.0);
    EXPECT_DOUBLE_EQ(d[0 * 4 + 3], 1.0);
    EXPECT_DOUBLE_EQ(d[2 * 4 + 3], 0.0);
    EXPECT_DOUBLE_EQ(d[1 * 4 + 1], 1.0);
}

TEST(simplex_distances, similarity_is_a_single_precision_quotient) {
    // 21 equal of 30: 1 - 0.7f is exactly the single-precision 0.3, not 0.3 in double,
    // so the pair merges at the 0.30 threshold.
    std::vector<int> a(30, 0), b(30, 0);
    for (int i = 0; i < 9; ++i) b[i] = 1;
    class_list list = make_list({a, b, std::vector<int>(30, 1)});
    std::vector<double> d;
    simplex_distances(list, 30, d);
    EXPECT_EQ(d[1], 1.0 - static_cast<double>(21.0f / 30.0f));
    EXPECT_EQ(d[1], static_cast<double>(0.3f));
    EXPECT_NE(d[1], 0.3);
    std::vector<merge_step> merges = single_linkage(d, 3);
    std::vector<int> group;
    EXPECT_EQ(cut_groups(merges, 3, static_cast<double>(0.3f), group), 2);
    EXPECT_EQ(group, (std::vector<int>{1, 1, 2}));
}

TEST(single_linkage, three_markers_keep_two_groups_at_every_threshold) {
    // a-b 0.05, b-c 0.25, a-c 0.30: the second merge would leave one group and is withheld.
    std::vector<double> d = {1.0, 0.05, 0.30,
                             0.05, 1.0, 0.25,
                             0.30, 0.25, 1.0};
    std::vector<merge_step> merges = single_linkage(d, 3);
    ASSERT_EQ(merges.size(), 2u);
    EXPECT_EQ(merges[0].absorbed, 0);
    EXPECT_EQ(merges[0].survivor, 1);
    EXPECT_DOUBLE_EQ(merges[0].level, 0.05);
    EXPECT_EQ(merges[1].absorbed, 1);   // the cluster goes on under b
    EXPECT_EQ(merges[1].survivor, 2);
    EXPECT_DOUBLE_EQ(merges[1].level, 0.25);
    for (float t : {0.3f, 0.2f, 0.1f}) {
        std::vector<int> group;
        EXPECT_EQ(cut_groups(merges, 3, t, group), 2);
        EXPECT_EQ(group, (std::vector<int>{1, 1, 2}));
    }
}

TEST(single_linkage, chain_is_joined_through_its_closest_links) {
    // m1..m5: m1-m3 0.05, m2-m3 0.15, m4-m1 0.25, m5 far from all; single linkage joins m2 to
    // the m1-m3 cluster at 0.15 although m1-m2 is 0.4.
    const int n = 5;
    std::vector<double> d(n * n, 0.9);
    auto set = [&](int i, int j, double v) { d[i * n + j] = d[j * n + i] = v; };
    set(0, 2, 0.05);
    set(1, 2, 0.15);
    set(0, 1, 0.4);
    set(0, 3, 0.25);
    std::vector<merge_step> merges = single_linkage(d, n);
    ASSERT_EQ(merges.size(), 4u);
    EXPECT_DOUBLE_EQ(merges[0].level, 0.05);
    EXPECT_DOUBLE_EQ(merges[1].level, 0.15);
    EXPECT_DOUBLE_EQ(merges[2].level, 0.25);
    EXPECT_DOUBLE_EQ(merges[3].level, 0.9);
    struct row {
        double t;
        int groups;
        std::vector<int> group;
    };
    for (const row& r : {row{0.3, 2, {1, 1, 1, 1, 2}}, row{0.2, 3, {1, 1, 1, 2, 3}},
                         row{0.1, 4, {1, 2, 1, 3, 4}}, row{0.01, 5, {1, 2, 3, 4, 5}}}) {
        std::vector<int> group;
        EXPECT_EQ(cut_groups(merges, n, r.t, group), r.groups) << r.t;
        EXPECT_EQ(group, r.group) << r.t;
    }
}

TEST(single_linkage, equal_distances_merge_the_later_pair_first) {
    // All three pairs at 0.1: the last pair in column-then-row order is (m2, m3).
    std::vector<double> d = {1.0, 0.1, 0.1,
                             0.1, 1.0, 0.1,
                             0.1, 0.1, 1.0};
    std::vector<merge_step> merges = single_linkage(d, 3);
    EXPECT_EQ(merges[0].absorbed, 1);
    EXPECT_EQ(merges[0].survivor, 2);
    std::vector<int> group;
    EXPECT_EQ(cut_groups(merges, 3, 0.2, group), 2);
    EXPECT_EQ(group, (std::vector<int>{1, 2, 2}));
}

TEST(group_prefix, letters_then_doubled_tripled_and_numbered) {
    struct row {
        int g;
        const char* prefix;
    };
    for (row r : {row{1, "A_"}, row{3, "C_"}, row{26, "Z_"}, row{27, "AA_"}, row{52, "ZZ_"}, row{53, "AAA_"},
                  row{78, "ZZZ_"}, row{79, "A1_"}, row{104, "Z1_"}, row{105, "A2_"}, row{131, "A3_"},
                  row{157, "A4_"}, row{182, "Z4_"}, row{183, "A5_"}, row{209, "[5_"}})
        EXPECT_EQ(group_prefix(r.g), r.prefix) << r.g;
}

}  // namespace
