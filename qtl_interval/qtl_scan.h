// Interval mapping of one linkage group: input checks, genotype probabilities of all individuals
// along the map, and the scan of traits over the grid positions.
#pragma once
#include <string>
#include <cstddef>
#include <vector>
#include "genotype_probabilities.h"
#include "qtl_files.h"
#include "qtl_genotype_tables.h"
#include "text_files.h"
#include "weighted_regression.h"

// Stops the run with a message naming both markers and positions when a marker's position is
// below the one before (markers at the same position are allowed).
void check_map_order(const mapped_genotypes& markers, int unit, const std::string& path);


// Genotype probabilities of every individual at every grid position.
struct genotype_grid {
    int individual_count = 0;
    int last_position = 0;           // npos: grid positions 0..npos cM
    std::vector<double> probability; // [(individual * (npos + 1) + position) * 36 + genotype]
    const double* at(int individual, int position) const {
        return probability.data() +
               (static_cast<std::size_t>(individual) * (last_position + 1) + position) * qtl_genotype_count;
    }
    std::ptrdiff_t individual_stride() const {
        return static_cast<std::ptrdiff_t>(last_position + 1) * qtl_genotype_count;
    }
};

// Everything qtl_interval computes before the scan, without writing anything: the expected
// dosages of every marker (nm x 36), the map tables and the probabilities of all individuals.
struct genotype_model {
    qtl_genotype_tables tables;
    std::vector<int> dosages;        // nm x 36
    hmm_map map;
    genotype_grid grid;
};
// markers must have passed check_map_order.
genotype_model compute_genotype_model(const mapped_genotypes& markers);

// The best fit of one trait over the grid: the first position with the strictly highest
// log-likelihood of the QTL model. profile (if not null): npos + 1 LOD values.
struct trait_scan_result {
    regression_fit best;
    int best_position = 0;
};
trait_scan_result scan_trait(const genotype_grid& grid, const qtl_genotype_tables& tables,
                             const double* values, regression_workspace& work, double* profile);

// The LOD at the best position of one trait's values (ni values); 0 when too few individuals
// have a value. The same fit and choice of position as scan_trait.
double max_lod_over_positions(const genotype_grid& grid, const qtl_genotype_tables& tables,
                              const double* values, regression_workspace& work);
