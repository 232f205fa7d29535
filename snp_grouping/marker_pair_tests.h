// Chi-square tests of independence between the dosage scores of every pair of SNP markers,
// and the distance that the clustering and the distance matrix use.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "marker_files.h"

// A symmetric marker x marker table without its diagonal, kept as its upper triangle packed
// by columns: cell (h, g), h < g (markers counted from 0), at g*(g-1)/2 + h, so column g
// holds rows 0 .. g-1 side by side. marker_count*(marker_count-1)/2 cells in all.
inline std::size_t triangle_index(int h, int g) {
    return static_cast<std::size_t>(g) * static_cast<std::size_t>(g - 1) / 2 + static_cast<std::size_t>(h);
}
inline std::size_t triangle_size(int marker_count) {
    return marker_count < 2 ? 0 : triangle_index(0, marker_count);
}

// Most score classes a marker can have (dosages 0 to 4, plus one spare).
inline constexpr int max_score_classes = 6;
// Class number of a missing score. Counting into a (max_score_classes + 1)^2 table with
// this as the last row and column keeps the counting loop free of branches.
inline constexpr std::uint8_t missing_class = max_score_classes;
inline constexpr int table_side = max_score_classes + 1;

// Score classes of every marker after the duplex x duplex recoding.
// class_of[marker * individual_count + individual]: class number 0 .. class_count-1 in order
// of first appearance over the individuals, or missing_class.
struct marker_classes {
    int individual_count = 0;
    int marker_count = 0;
    std::vector<std::uint8_t> class_of;   // [marker_count * individual_count]
    std::vector<int> class_count;         // [marker_count]
};

// Sizes the class tables for the family (contents unset).
marker_classes make_marker_classes(const marker_scores& data);

// Recodes marker m (0-based) and lists its classes: for a marker duplex in both parents
// the score 0 counts as 1 and 4 as 3; 9 is missing. Writes marker m's column and count only.
// Scores are expected inside the code table (checked after reading); a value that would
// open a class beyond max_score_classes is treated as missing so no table can overflow.
void classify_marker(const marker_scores& data, int m, marker_classes& classes);

// The statistic of the chi-square test of independence of markers i and j (0-based, i != j)
// over the individuals scored at both, and its degrees of freedom (u(i)-1)(u(j)-1). The
// expected counts are single precision: float(1/N) times float(R*C), rounded to single
// precision; cells with no expected count add nothing. chi is 0 when N is 0.
void pair_chi_square(const marker_classes& classes, int i, int j, double& chi, int& df);

// Upper-tail probability of the chi-square test of independence of markers i and j
// (0-based, i != j): 1 when df <= 0 or chi = 0. Kept as the distribution function gives it,
// which for a large statistic can be a few 1e-9 below 0 (a distance just below 0).
double test_marker_pair(const marker_classes& classes, int i, int j);

// The probability of every pair, as a triangle (see triangle_index).
std::vector<double> test_marker_pairs(const marker_scores& data);

// Distance of a pair from its probability p: 1 - 10^(-2p) (0.99 for p = 1, 0 for p = 0).
inline double marker_distance(double p) { return 1.0 - std::pow(10.0, -2.0 * p); }
