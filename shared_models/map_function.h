// Haldane's map function: recombination fractions and map distances in cM, both ways.
#pragma once

// The recombination fraction of a distance in cM: r = 0.5 (1 - exp(-0.02 d)).
double haldane_recombination(double distance_cm);

// The distance in cM of a recombination fraction: d = -50 ln(1 - 2 r), r clamped to [0, 0.499]
// so that a fraction at or above one half (no linkage) gives a long but finite distance.
double haldane_cm(double r);

// The fraction of each half of an interval of fraction r split in the middle (in cM):
// 1 - 2 r_half = sqrt(1 - 2 r), so r_half = 0.5 (1 - sqrt(1 - 2 r)).
double haldane_half_interval(double r);
