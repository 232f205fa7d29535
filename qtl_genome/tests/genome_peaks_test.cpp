// The peaks of one trait over the linkage groups: strongest first, each with its support interval
// and verdict at the 95 % threshold, on hand-made profiles. (The threshold, verdict and interval
// rules themselves are tested in shared_models.)
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "genome_peaks.h"

namespace {

group_scan scan_with_peak(std::vector<double> profile, int peak) {
    group_scan s;
    s.profile = std::move(profile);
    s.best.best_position = peak;
    s.best.best.lod = s.profile[peak];
    s.best.best.fitted = true;
    return s;
}

TEST(genome_peaks, strongest_first_with_support_and_threshold) {
    const std::vector<group_scan> scans = {
        scan_with_peak({1.0, 2.5, 1.5}, 1),
        scan_with_peak({0.5, 2.0, 4.0, 3.0, 2.0}, 2),
        scan_with_peak({2.5, 0.5}, 0),
    };
    const std::vector<genome_peak> peaks = genome_peaks(scans, 3.0);
    ASSERT_EQ(peaks.size(), 3u);
    // Group 1 first; groups 0 and 2 have the same LOD and keep their order.
    EXPECT_EQ(peaks[0].group, 1);
    EXPECT_EQ(peaks[1].group, 0);
    EXPECT_EQ(peaks[2].group, 2);
    EXPECT_EQ(peaks[0].position, 2);
    // Level 4.0 - 1.5 = 2.5, crossed between 2 cM (4.0) and 1 cM (2.0) at 2 - 1.5 / 2 = 1.25, and
    // between 3 cM (3.0) and 4 cM (2.0) at 3 + 0.5 / 1 = 3.5.
    EXPECT_DOUBLE_EQ(peaks[0].support.from, 1.25);
    EXPECT_DOUBLE_EQ(peaks[0].support.to, 3.5);
    EXPECT_FALSE(peaks[0].support.open_left || peaks[0].support.open_right);
    EXPECT_EQ(peaks[0].above, qtl_verdict::significant);
    EXPECT_EQ(peaks[1].above, qtl_verdict::not_significant);
    // Level 1.0, met at 0 cM and never crossed: the whole group, open at both ends.
    EXPECT_EQ(peaks[1].support.from, 0.0);
    EXPECT_EQ(peaks[1].support.to, 2.0);
    EXPECT_TRUE(peaks[1].support.open_left && peaks[1].support.open_right);

    // A LOD equal to the threshold is not above it; without permutations there is no verdict.
    EXPECT_EQ(genome_peaks(scans, 4.0)[0].above, qtl_verdict::not_significant);
    EXPECT_EQ(genome_peaks(scans, std::nan(""))[0].above, qtl_verdict::none);
}

}  // namespace
