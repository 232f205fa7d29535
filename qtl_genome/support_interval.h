// The LOD support interval around a peak of a profile.
#pragma once

struct support_interval {
    int from = 0, to = 0;           // grid positions (cM), both inside the interval
};

// profile: count LOD values on the 1 cM grid; peak: the peak's position. The interval runs over
// the positions next to the peak, without a gap, whose LOD is at least the peak's LOD minus
// `drop`; its ends are grid positions (not interpolated), bounded by the ends of the group.
support_interval lod_support_interval(const double* profile, int count, int peak, double drop);
