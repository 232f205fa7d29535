// The weighted regression at one map position for many response vectors that share their
// rows: the design and weights (the genotype probabilities) are folded into the factorisation
// once, recording every rotation, and each response is then carried through the recorded
// rotations alone. The results are bit for bit those of weighted_regression.
#pragma once
#include <vector>

#include "qtl_genotype_tables.h"
#include "qtl_scan.h"

struct fixed_row_fit {
    bool usable = false;           // false: the plain fit must be used (dependent columns, too few individuals)
    double total_weight = 0.0;     // W
    int individual_count = 0;
    // Rows of positive weight, individual-major; individual i owns rows row_begin[i] .. row_begin[i+1]-1.
    std::vector<int> row_genotype;
    std::vector<int> row_begin;    // ni + 1
    std::vector<double> row_weight;
    // Full model (7 columns): per row and column the transformed design value and the
    // rotation (x, cbar, sbar), then the weight left at the end of the row.
    std::vector<double> full_step;         // rows x 7 x 3
    std::vector<double> full_final_weight; // rows
    double r_upper[21] = {};               // the unit upper triangle of R, row by row
    // Null model (the constant alone): per row (cbar, sbar) and the final weight.
    std::vector<double> null_step;         // rows x 2
    std::vector<double> null_final_weight; // rows
};

// Prepares the rows of grid position `position` for traits with a value for every individual.
// Returns fit.usable.
bool prepare_fixed_rows(const genotype_grid& grid, const qtl_genotype_tables& tables, int position,
                        fixed_row_fit& fit);

struct position_result {
    bool settled = false;          // false: an unusual fit, left to weighted_regression
    double log_likelihood = 0.0;   // of the QTL model; decides the best position
    double lod = 0.0;
};

// True when values (ni of them) suit the reuse of folded rows: none missing, none beyond 1e100
// in size (so that no sum of squares or standard error can overflow).
bool values_suit_fixed_rows(const double* values, int individual_count);

// The fit of one response vector (ni values that suit the fixed rows) on prepared rows. A fit
// without variation, or with a result that is not finite, is not settled here: the caller
// leaves it to weighted_regression, which holds the rules for such fits.
position_result fit_fixed_rows(const fixed_row_fit& fit, const qtl_genotype_tables& tables, const double* values);
