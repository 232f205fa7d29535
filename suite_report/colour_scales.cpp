// Categorical and sequential colours for the figures.
#include "colour_scales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* category_colour(int k) {
    static const char* colours[] = {palette_blue,  palette_orange, palette_green, palette_vermillion,
                                    palette_purple, palette_sky_blue, palette_black};
    const int n = static_cast<int>(std::size(colours));
    return colours[((k % n) + n) % n];
}

std::string sequential_colour(double t) {
    // ten stops, evenly spaced from 0 to 1, of a uniform dark-to-light scale
    static const unsigned char stops[10][3] = {{68, 1, 84},    {72, 40, 120},  {62, 74, 137},  {49, 104, 142},
                                               {38, 130, 142}, {31, 158, 137}, {53, 183, 121}, {109, 205, 89},
                                               {180, 222, 44}, {253, 231, 37}};
    if (!std::isfinite(t)) t = 0.0;
    t = std::clamp(t, 0.0, 1.0) * 9.0;
    const int i = std::min(static_cast<int>(t), 8);
    const double f = t - i;
    int rgb[3];
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<int>(std::lround(stops[i][c] + f * (stops[i + 1][c] - stops[i][c])));
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
    return buffer;
}
