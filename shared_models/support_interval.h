// The LOD support interval around the highest LOD of a profile.
#pragma once
#include <span>

// Support intervals are where the LOD stays within this many units of the peak.
inline constexpr double support_lod_drop = 1.5;

struct support_interval {
    bool found = false;           // false when the profile has no finite LOD
    double peak_position = 0.0;   // cM, the grid position of the highest LOD
    double peak_lod = 0.0;
    double from = 0.0;            // cM, the ends
    double to = 0.0;
    bool open_left = false;       // the end is the profile's end (or a position without a LOD)
    bool open_right = false;      // reached before the LOD fell by `drop`
};

// positions: n grid positions (cM, increasing); lods: the LOD at each (non-finite where none).
// The peak is the highest finite LOD, the first of equal highest. The interval runs over the
// positions next to it, without a gap, whose LOD is at least the peak's minus `drop`; each end
// is interpolated linearly to where the profile crosses that level between the last position
// inside and the first outside (grid ends would be up to a grid step too narrow). Where there is
// no position outside, or it has no LOD, the end is the last position inside, marked open.
support_interval lod_support_interval(std::span<const double> positions, std::span<const double> lods, double drop);
