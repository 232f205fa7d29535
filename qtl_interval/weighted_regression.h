// One trait at one map position: weighted regression of the trait on the parental homologues
// (36 rows per individual weighted by genotype probability) and its LOD against no QTL.
#pragma once
#include <cstddef>
#include <vector>
#include "least_squares.h"
#include "qtl_genotype_tables.h"

// A value whose nearest integer (halves away from zero) is -99 is a missing trait value.
bool is_missing_trait(double value);

// A trait without variation leaves only rounding noise in the null model's residual sum of
// squares rss0; a fit counts as having variation when rss0 exceeds 1e-20 of the weighted sum
// of squares of the values (sum of w y^2 over the rows used).
inline bool has_variation(double rss0, double weighted_sum_of_squares) {
    return rss0 > 1e-20 * weighted_sum_of_squares;
}

struct regression_fit {
    bool fitted = false;          // false: nothing fitted (see too_large)
    bool too_large = false;       // the values overflow double arithmetic (else: at most 7 individuals)
    double total_weight = 0.0;    // W, the sum of the weights of the rows used
    double coefficient[7]{};      // constant, M2, M3, M4, M6, M7, M8
    double std_error[7]{};        // same order; 0 when the covariance cannot be computed
    double percent_variance = 0.0;
    double error_mean_square = 0.0;
    double log_likelihood = 0.0;  // of the QTL model; decides the best position
    double lod = 0.0;
    bool dependent[6]{};          // predictors M2..M8 found linearly dependent on earlier ones
};

// Work space of one caller (one per thread).
struct regression_workspace {
    lsq_engine full, null;
    std::vector<int> row_genotype, row_individual;
    std::vector<double> row_weight, row_mean;
};

// probabilities: the 36 genotype probabilities of individual i at one position start at
// probabilities + i * individual_stride; values: ni trait values (missing ones are skipped).
regression_fit weighted_regression(int individual_count, const double* probabilities,
                                   std::ptrdiff_t individual_stride, const double* values,
                                   const qtl_genotype_tables& tables, regression_workspace& work);
