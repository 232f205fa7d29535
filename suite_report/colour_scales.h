// Colours that readers with common colour-vision deficiencies can tell apart.
#pragma once
#include <string>

// Eight categorical colours (black, orange, sky blue, bluish green, yellow, blue, vermillion,
// reddish purple), distinct under the common colour-vision deficiencies.
inline constexpr const char* palette_black = "#000000";
inline constexpr const char* palette_orange = "#E69F00";
inline constexpr const char* palette_sky_blue = "#56B4E9";
inline constexpr const char* palette_green = "#009E73";
inline constexpr const char* palette_yellow = "#F0E442";
inline constexpr const char* palette_blue = "#0072B2";
inline constexpr const char* palette_vermillion = "#D55E00";
inline constexpr const char* palette_purple = "#CC79A7";

// The k-th colour (from 0) for categories such as linkage groups, a different one for every k:
// the seven above but yellow (too pale on white for lines), then eleven more of a second set
// chosen to stay apart from them, then hues spread by the golden angle at alternating
// lightness.
std::string category_colour(int k);

// A perceptually uniform sequential scale from dark purple (0) through blue and green to yellow
// (1), readable in grey as well; values outside 0..1 are clamped.
std::string sequential_colour(double t);
