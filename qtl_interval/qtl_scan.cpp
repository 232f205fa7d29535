// Input checks of interval mapping, the genotype probabilities of all individuals, and the scan of
// one trait over the grid positions.
#include "qtl_scan.h"

#include <cstdio>
#include <new>
#include <string_view>

#include "free_form.h"
#include "plain_text.h"
#include "stop.h"

namespace {
}  // namespace

void check_map_order(const mapped_genotypes& markers, int unit, const std::string& path) {
    for (int m = 1; m < markers.marker_count; ++m) {
        // Equal positions pass; only a decrease stops the run, at its first occurrence, naming
        // both markers with trailing blanks trimmed, their 1-based numbers m and m + 1, the unit
        // and the full path.
        if (markers.position[m] >= markers.position[m - 1]) continue;
        char text[512];
        std::snprintf(text, sizeof text,
                      "severe: map positions decrease from marker %s at %.2f cM to marker %s at %.2f cM"
                      " (markers %d and %d), unit %d, file %s",
                      std::string(trim_trailing_blanks(markers.marker_name[m - 1])).c_str(), markers.position[m - 1],
                      std::string(trim_trailing_blanks(markers.marker_name[m])).c_str(), markers.position[m], m, m + 1, unit,
                      full_path(path).c_str());
        stop_with_message(text);
    }
}

// Follows the same steps as qtl_interval's main without writing anything: dosages, map, and one
// probability block per individual in the grid that the returned model owns.
genotype_model compute_genotype_model(const mapped_genotypes& markers) {
    genotype_model model;
    const int ni = markers.individual_count, nm = markers.marker_count;
    model.tables = make_qtl_genotype_tables();
    model.dosages.assign(static_cast<std::size_t>(nm) * qtl_genotype_count, 0);
    for (int m = 0; m < nm; ++m)
        marker_genotype_dosages(markers.phase[m], model.tables, &model.dosages[m * qtl_genotype_count]);
    model.map = prepare_hmm_map(markers.position, recombination_fractions(markers.position));
    model.grid.individual_count = ni;
    model.grid.last_position = model.map.last_grid_position;
    try {
        model.grid.probability.assign(static_cast<std::size_t>(ni) * model.grid.individual_stride(), 0.0);
    } catch (const std::bad_alloc&) {
        stop_out_of_memory();
    }
    std::vector<unsigned char> compatibility(static_cast<std::size_t>(nm) * qtl_genotype_count);
    hmm_workspace work;
    for (int i = 0; i < ni; ++i) {
        // Offset i and stride ni select individual i's scores among the marker-major scores.
        compatibility_table(nm, markers.scores.data() + i, ni, model.dosages.data(), compatibility.data());
        genotype_probabilities(model.map, model.tables, compatibility.data(), work,
                               model.grid.probability.data() + i * model.grid.individual_stride());
    }
    return model;
}

trait_scan_result scan_trait(const genotype_grid& grid, const qtl_genotype_tables& tables,
                             const double* values, regression_workspace& work, double* profile) {
    trait_scan_result result;
    for (int p = 0; p <= grid.last_position; ++p) {
        // grid.at(0, p) with the individual stride gives the regression every individual's 36
        // probabilities at position p.
        regression_fit fit = weighted_regression(grid.individual_count, grid.at(0, p),
                                                 grid.individual_stride(), values, tables, work);
        // The profile is optional: a null pointer skips it.
        if (profile) profile[p] = fit.lod;
        // p == 0 seeds the best fit; the strict comparison keeps the earliest position when log
        // likelihoods tie.
        if (p == 0 || fit.log_likelihood > result.best.log_likelihood) {
            result.best = fit;
            result.best_position = p;
        }
    }
    return result;
}

double max_lod_over_positions(const genotype_grid& grid, const qtl_genotype_tables& tables,
                              const double* values, regression_workspace& work) {
    // The LOD of the fit chosen by highest log likelihood, computed without a profile.
    return scan_trait(grid, tables, values, work, nullptr).best.lod;
}
