// The pieces the weighted fits of weighted_regression.h share among the module's own files
// (weighted_regression.cpp, response_block_fit.cpp, replayed_rotations_fit.cpp,
// genotype_sums_fit.cpp, genotype_sums_screen.cpp) and their tests; no other code includes
// this header.
#pragma once
#include <cstddef>

#include "weighted_regression.h"

inline constexpr double fit_two_pi = 6.283185307179586;
inline constexpr double fit_log10_e = 0.4342944819032518;

// x: the 7 design values of genotype g, the constant's 1 and the six homologue indicators.
inline void design_row(const qtl_genotype_tables& tables, int g, double* x) {
    x[0] = 1.0;
    for (int j = 0; j < 6; ++j) x[j + 1] = tables.indicator[g][model_homologue[j]];
}

// mean_of_genotype: the 36 fitted means of the coefficients (7: constant, M2..M8).
void genotype_means(const double* coefficient, const qtl_genotype_tables& tables, double* mean_of_genotype);

// Fills rows with the rows of positive weight of the individuals with a value (ni values;
// probabilities as for weighted_regression). Returns W, the sum of their weights.
double collect_rows(int individual_count, const double* probabilities, std::ptrdiff_t individual_stride,
                    const double* values, weighted_rows& rows);

// ln L of the QTL model and of the model without QTL: each the sum over individuals of
// ln(sum over the individual's rows of weight * normal density(y - mean; variance)), with the
// mean of the row's genotype (mean_of_genotype: 36) and variance for the QTL model, null_mean and
// null_variance for the other.
struct mixture_log_likelihoods {
    double qtl = 0.0, null = 0.0;
};
mixture_log_likelihoods log_likelihoods(const weighted_rows& rows, const double* values, double variance,
                                        const double* mean_of_genotype, double null_variance, double null_mean);

// The two ways of fitting a block (see block_fit_method); each leaves the columns it does not
// settle to weighted_regression through fit_single_column, and returns the number it settled.
int fit_by_replayed_rotations(const double* probabilities, std::ptrdiff_t individual_stride,
                               const qtl_genotype_tables& tables, const response_block& block,
                               block_fit_workspace& work, block_fit* fits);
int fit_by_genotype_sums(const double* probabilities, std::ptrdiff_t individual_stride,
                          const qtl_genotype_tables& tables, const response_block& block,
                          block_fit_workspace& work, block_fit* fits);
// The screen (screened_sums), which fit_by_genotype_sums hands such blocks to.
int fit_by_screened_sums(const double* probabilities, std::ptrdiff_t individual_stride,
                         const qtl_genotype_tables& tables, const response_block& block, block_fit_workspace& work,
                         block_fit* fits);

// weighted_regression of column j of the block.
block_fit fit_single_column(const double* probabilities, std::ptrdiff_t individual_stride,
                            const qtl_genotype_tables& tables, const response_block& block, int j,
                            block_fit_workspace& work);
