// The weighted regression of one map position for a block of permuted trait vectors at once.
// A response enters the fit only through its weighted sums per genotype, so one pass over the
// individuals gives the sums of every vector of the block (a product of the position's
// probabilities with the block's responses as columns); each vector's fit and likelihood then
// follow from its 36 sums and its own values. The cross products of the design are those of the
// 36 genotypes weighted by their total probability, factorised once per block when no value is
// missing and once per vector otherwise. Exact in exact arithmetic: the same normal equations
// and likelihood as weighted_regression, with the values centred on their mean; the tests check
// the LOD against the plain fit to 1e-9 at every position.
#pragma once
#include <vector>

#include "least_squares.h"
#include "qtl_genotype_tables.h"
#include "qtl_scan.h"
#include "weighted_regression.h"

// The permuted vectors of one block of one trait.
struct permutation_block {
    int individual_count = 0;
    int count = 0;                  // vectors in the block
    bool any_missing = false;       // some individual lacks a value in some vector
    double centre = 0.0;            // subtracted from every value: the mean of the trait's values
    std::vector<double> values;     // count x ni, vector-major: the values as permuted (missing ones as given)
    std::vector<double> centred;    // ni x count, individual-major: value - centre, 0 where missing
    std::vector<double> present;    // ni x count: 1 where the individual has a value, else 0
};

// Fills block.centred and block.present from block.values (count and individual_count set).
void centre_permutation_block(permutation_block& block);

// The fit's outcome at one position for one vector, as the scan compares positions.
struct position_fit {
    double log_likelihood = 0.0;    // of the QTL model
    double lod = 0.0;
};

// Work space of one caller (one per thread).
struct batched_fit_workspace {
    std::vector<double> sum;        // 36 x count: weighted sums of the centred values
    std::vector<double> weight;     // 36 x count: weights of the individuals with a value
    std::vector<double> square;     // count: weighted sums of squares of the centred values
    std::vector<double> individual_weight, log_individual_weight;   // ni
    lsq_engine engine;
    regression_workspace plain;
    std::vector<double> plain_values;
};

// fits: block.count results for grid position `position`, equal to weighted_regression's
// log-likelihood and LOD for each vector up to rounding. A fit the shortcut does not settle
// (too few individuals, no variation, dependent columns, a result that is not finite) is left
// to weighted_regression itself.
void fit_permutation_block(const genotype_grid& grid, const qtl_genotype_tables& tables, int position,
                           const permutation_block& block, batched_fit_workspace& work, position_fit* fits);
