// Axis scales: ticks at round numbers and their labels.
#pragma once
#include <string>
#include <vector>

// Ticks at multiples of a round step (1, 2 or 5 times a power of ten) covering lo..hi with about
// `wanted` intervals; the first tick is at or below lo and the last at or above hi, so an axis
// drawn from the first to the last tick holds the data.
struct tick_scale {
    double step = 1.0;
    std::vector<double> ticks;
};
tick_scale round_ticks(double lo, double hi, int wanted);

// A tick value written with as many decimals as the step needs ("0.25", "40", "1.5").
std::string tick_label(double value, double step);
