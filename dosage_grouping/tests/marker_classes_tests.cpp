// Marker classes: the fault checks in their order and the class of each parental configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "marker_classes.h"

namespace {

// Each row lists the fault expected when the checks run in order: a missing parent, then
// monomorphic, then zero parents. A parental value outside 0 to 4 counts as missing. Monomorphic
// needs scored offspring that all share one dosage, so all-missing scores are not monomorphic.
TEST(find_marker_fault, checks_in_order_on_the_markers_own_scores) {
    struct row {
        int p1, p2;
        std::vector<int> scores;
        marker_fault fault;
    };
    std::vector<row> rows = {
        {9, 1, {0, 1}, fault_parent_missing},
        {1, 9, {1, 1}, fault_parent_missing},   // missing parent comes before monomorphic
        {6, 1, {0, 1}, fault_parent_missing},   // not a dosage: as missing
        {-1, 0, {0, 1}, fault_parent_missing},
        {1, 0, {1, 9, 1, 9}, fault_monomorphic},
        {0, 0, {0, 0, 0}, fault_monomorphic},   // monomorphic comes before zero parents
        {0, 0, {0, 1, 0}, fault_zero_parents},
        {0, 0, {9, 9}, fault_zero_parents},     // nothing scored is not monomorphic
        {1, 0, {9, 9}, fault_none},
        {1, 0, {0, 1, 9}, fault_none},
    };
    // A failure message names the parental pair of the row.
    for (const row& r : rows)
        EXPECT_EQ(find_marker_fault(r.p1, r.p2, r.scores.data(), static_cast<int>(r.scores.size())), r.fault)
            << r.p1 << " x " << r.p2;
}

TEST(classify_marker, lists_configurations_and_thresholds) {
    struct row {
        int p1, p2;
        list_id list;
        std::string configuration;
        bool complemented;
        double threshold;
    };
    // These are the double widenings of single-precision 0.001 and 0.01, compared exactly. The
    // simplex lists use the lower threshold, duplex and double simplex the higher, and other
    // markers -1.
    const double low = 0.0010000000474974513, high = 0.009999999776482582;
    // Triplex-by-nulliplex parents (3, 0) and (0, 3) land in the simplex lists with the simplex
    // configuration and complemented set.
    std::vector<row> rows = {
        {1, 0, simplex_p1, " 1 0", false, low},     {3, 0, simplex_p1, " 1 0", true, low},
        {0, 1, simplex_p2, " 0 1", false, low},     {0, 3, simplex_p2, " 0 1", true, low},
        {2, 0, duplex_p1, " 2 0", false, high},     {0, 2, duplex_p2, " 0 2", false, high},
        {1, 1, double_simplex, " 1 1", false, high}, {2, 1, other_markers, "", false, -1.0},
        {2, 2, other_markers, "", false, -1.0},     {1, 3, other_markers, "", false, -1.0},
    };
    for (const row& r : rows) {
        class_row c = classify_marker(r.p1, r.p2);
        EXPECT_EQ(c.list, r.list) << r.p1 << r.p2;
        EXPECT_EQ(c.configuration, r.configuration) << r.p1 << r.p2;
        EXPECT_EQ(c.complemented, r.complemented) << r.p1 << r.p2;
        EXPECT_EQ(c.threshold, r.threshold) << r.p1 << r.p2;
    }
}

// For a complemented marker, stored dosages are 2 - g with missing 9 kept, so 2 becomes 0 and 1
// stays 1. A plain simplex marker is stored unchanged.
TEST(stored_dosages, triplex_simplex_markers_are_stored_as_two_minus_g) {
    std::vector<int> column = {2, 1, 9, 1}, stored(4);
    stored_dosages(classify_marker(3, 0), column.data(), 4, stored.data());
    EXPECT_EQ(stored, (std::vector<int>{0, 1, 9, 1}));
    stored_dosages(classify_marker(1, 0), column.data(), 4, stored.data());
    EXPECT_EQ(stored, column);
}

}  // namespace
