// Interval mapping of one trait on every linkage group.
#include "genome_scan.h"

#include "weighted_regression.h"

std::vector<group_scan> scan_genome(const std::vector<const genotype_grid*>& grids, const qtl_genotype_tables& tables,
                                    const std::vector<double>& values) {
    const int groups = static_cast<int>(grids.size());
    std::vector<group_scan> scans(groups);
#pragma omp parallel
    {
        // Each thread gets its own regression_workspace, so concurrent scan_trait calls never
        // share scratch space.
        regression_workspace work;
#pragma omp for schedule(dynamic)
        for (int k = 0; k < groups; ++k) {
            // One LOD per grid position 0..last_position, which scan_trait fills through the raw
            // pointer.
            scans[k].profile.assign(grids[k]->last_position + 1, 0.0);
            scans[k].best = scan_trait(*grids[k], tables, values.data(), work, scans[k].profile.data());
        }
    }
    return scans;
}
