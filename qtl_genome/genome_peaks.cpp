// Peaks of one trait over the linkage groups, ordered by LOD.
#include "genome_peaks.h"

#include <algorithm>

std::vector<genome_peak> genome_peaks(const std::vector<group_scan>& scans, double threshold_95) {
    std::vector<genome_peak> peaks;
    for (int k = 0; k < static_cast<int>(scans.size()); ++k) {
        const group_scan& s = scans[k];
        genome_peak peak;
        peak.group = k;
        peak.position = s.best.best_position;
        peak.fit = s.best.best;
        // The grid indices serve as positions in cM, so the support interval's interpolated ends
        // are in cM along the profile.
        std::vector<double> positions(s.profile.size());   // the 1 cM grid
        for (std::size_t p = 0; p < positions.size(); ++p) positions[p] = static_cast<double>(p);
        peak.support = lod_support_interval(positions, s.profile, support_lod_drop);
        peak.above = significance(peak.fit.lod, threshold_95);
        peaks.push_back(peak);
    }
    // Sorts by descending LOD; stable_sort keeps groups of equal LOD in scan order.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const genome_peak& a, const genome_peak& b) { return a.fit.lod > b.fit.lod; });
    return peaks;
}
