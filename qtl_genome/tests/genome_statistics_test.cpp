// Thresholds from permutation maxima, LOD support intervals and the ordering of peaks, on
// hand-made maxima and profiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "genome_peaks.h"
#include "permutation_thresholds.h"
#include "support_interval.h"

namespace {

std::vector<double> shuffled(std::vector<double> v) {
    std::mt19937 random(3);
    std::shuffle(v.begin(), v.end(), random);
    return v;
}

std::vector<double> one_to(int n) {
    std::vector<double> v(n);
    std::iota(v.begin(), v.end(), 1.0);
    return shuffled(v);
}

TEST(permutation_threshold, is_the_order_statistic_at_the_share) {
    struct threshold_case {
        std::vector<double> maxima;
        int percent;
        double expected;
    };
    const std::vector<threshold_case> cases = {
        {one_to(20), 90, 18.0},       // 18 of 20 at or below
        {one_to(20), 95, 19.0},
        {one_to(20), 99, 20.0},       // 19.8 rounds up to the largest
        {one_to(1000), 90, 900.0},
        {one_to(1000), 95, 950.0},    // exactly 950, not 951
        {one_to(1000), 99, 990.0},
        {{2.5}, 95, 2.5},
        {{1.0, 1.0, 1.0, 5.0}, 95, 5.0},
        {{1.0, 1.0, 1.0, 5.0}, 50, 1.0},
    };
    for (const threshold_case& c : cases)
        EXPECT_EQ(permutation_threshold(c.maxima, c.percent), c.expected)
            << c.maxima.size() << " maxima at " << c.percent << "%";
    EXPECT_TRUE(std::isnan(permutation_threshold({}, 95)));
}

TEST(lod_support_interval, runs_over_the_positions_within_the_drop) {
    struct interval_case {
        const char* name;
        std::vector<double> profile;
        int peak;
        int from, to;
    };
    const std::vector<interval_case> cases = {
        // Floor 3.0: position 6 sits on it and stays inside; the dip at 6 does not end the
        // interval, the 2.5 at position 2 and the 1.0 at 8 do.
        {"inside the group", {0.5, 1.0, 2.5, 3.0, 4.5, 4.0, 3.0, 3.5, 1.0}, 4, 3, 7},
        {"a gap ends it", {4.0, 1.0, 5.0, 4.0}, 2, 2, 3},
        {"peak at the start", {6.0, 5.0, 4.0, 3.0}, 0, 0, 1},
        {"peak at the end", {1.0, 2.0, 3.0}, 2, 1, 2},
        {"flat profile", {0.0, 0.0, 0.0, 0.0}, 0, 0, 3},
        {"one position", {2.0}, 0, 0, 0},
    };
    for (const interval_case& c : cases) {
        const support_interval s =
            lod_support_interval(c.profile.data(), static_cast<int>(c.profile.size()), c.peak, 1.5);
        EXPECT_EQ(s.from, c.from) << c.name;
        EXPECT_EQ(s.to, c.to) << c.name;
    }
}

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
    EXPECT_EQ(peaks[0].support.from, 2);   // floor 2.5: the 2.0 on either side ends it
    EXPECT_EQ(peaks[0].support.to, 3);
    EXPECT_EQ(peaks[0].above, 1);
    EXPECT_EQ(peaks[1].above, 0);
    EXPECT_EQ(peaks[1].support.from, 0);   // floor 1.0, met at position 0
    EXPECT_EQ(peaks[1].support.to, 2);

    // A LOD equal to the threshold is not above it; without permutations there is no threshold.
    EXPECT_EQ(genome_peaks(scans, 4.0)[0].above, 0);
    EXPECT_EQ(genome_peaks(scans, std::nan(""))[0].above, -1);
}

}  // namespace
