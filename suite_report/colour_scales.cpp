// Categorical and sequential colours for the figures.
#include "colour_scales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::string category_colour(int k) {
    static const char* colours[] = {palette_blue, palette_orange, palette_green, palette_vermillion, palette_purple,
                                    palette_sky_blue, palette_black,
                                    // second set: dark and muted tones that differ from the first in lightness
                                    "#882255", "#44AA99", "#999933", "#332288", "#AA4499", "#661100", "#6699CC",
                                    "#888888", "#117733", "#CC6677", "#B8860B"};
    const int n = static_cast<int>(std::size(colours));
    if (k < 0) k = 0;
    if (k < n) return colours[k];
    // beyond the list: a new hue each time (the golden angle apart), dark and middle lightness in turn
    const double hue = std::fmod(static_cast<double>(k - n) * 137.50776405, 360.0);
    const double lightness = (k - n) % 2 == 0 ? 0.36 : 0.50, saturation = 0.65;
    const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0)) * saturation;
    const double h = hue / 60.0, x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double rgb[3] = {0.0, 0.0, 0.0};
    const int sector = static_cast<int>(h) % 6;
    const int big[6] = {0, 1, 1, 2, 2, 0}, small[6] = {1, 0, 2, 1, 0, 2};
    rgb[big[sector]] = chroma;
    rgb[small[sector]] = x;
    const double m = lightness - chroma / 2.0;
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", static_cast<int>(std::lround((rgb[0] + m) * 255)),
                  static_cast<int>(std::lround((rgb[1] + m) * 255)), static_cast<int>(std::lround((rgb[2] + m) * 255)));
    return buffer;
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
