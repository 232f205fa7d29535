// The weighted regression of a trait on the parental homologues at one map position (36 rows per
// individual weighted by genotype probability) and its LOD against no QTL: for one column of
// trait values, or for a block of response columns (the permuted vectors of a permutation test).
#pragma once
#include <cstddef>
#include <vector>
#include "least_squares.h"
#include "qtl_genotype_tables.h"

// Homologue columns of the additive model, 0-based: M2 M3 M4 (parent 1) and M6 M7 M8 (parent 2);
// homologues 1 and 5 are the references, their effects 0, so that the columns and the constant
// are not aliased (each genotype holds two homologues of each parent).
inline constexpr int model_homologue[6] = {1, 2, 3, 5, 6, 7};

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

// The rows of positive weight at one position, individual-major: each row's genotype (0-35),
// individual and weight (its genotype probability); run k, the rows of one individual, holds
// rows run_begin[k] .. run_begin[k + 1] - 1.
struct weighted_rows {
    std::vector<int> genotype, individual;
    std::vector<double> weight;
    std::vector<std::size_t> run_begin;   // runs + 1
};

// Work space of one caller (one per thread).
struct regression_workspace {
    weighted_rows rows;
    lsq_engine full, null;
};

// probabilities: the 36 genotype probabilities of individual i at one position start at
// probabilities + i * individual_stride; values: ni trait values (missing ones are skipped).
regression_fit weighted_regression(int individual_count, const double* probabilities,
                                   std::ptrdiff_t individual_stride, const double* values,
                                   const qtl_genotype_tables& tables, regression_workspace& work);

// How fit_response_block fits a block. Both agree with weighted_regression on every column:
//   replayed_rotations  bit for bit: the rows' rotations are recorded once per position and
//                       each column replays them in weighted_regression's order;
//   genotype_sums       up to rounding (the LOD to about 1e-9), faster: each column enters
//                       through its weighted sums per genotype, the values centred first.
// and one that only screens positions:
//   screened_sums       genotype_sums with the sums over individuals in single precision
//                       (the fit itself in double): the log-likelihood within about 1e-3 of
//                       genotype_sums', about twice as fast. A caller that needs exact values
//                       refits the positions that come near the best with genotype_sums.
enum class block_fit_method { replayed_rotations, genotype_sums, screened_sums };

// Zeros after the centred values and presence marks of a block, so that the genotype sums may
// read whole groups of 32 columns.
inline constexpr int response_block_padding = 32;

// Response columns that share the individuals, fitted together at each position.
struct response_block {
    block_fit_method method = block_fit_method::replayed_rotations;
    int individual_count = 0;      // ni
    int count = 0;                 // columns
    std::vector<double> values;    // count x ni: column j from j * ni (missing values as given)
    double centre = 0.0;           // genotype_sums: taken from every value before the sums (the
                                   // trait's mean keeps them small; any value fits the same)
    std::vector<double> centres;   // genotype_sums: each column's own centre (count values), so that
                                   // the columns of several traits share a block; empty: centre
    // Set by prepare_response_block:
    bool any_missing = false;      // some column lacks a value for some individual
    std::vector<unsigned char> column_missing;   // count: 1 where the column lacks a value
    bool replayable = false;       // no value missing and none beyond 1e100 in size
    std::vector<double> centred;   // ni x count, individual-major: value - centre, 0 where missing
                                   // (then response_block_padding zeros)
    std::vector<double> present;   // ni x count: 1 where the individual has a value, else 0 (padded)
    std::vector<float> centred_single, present_single;   // screened_sums: the same in single precision
};
void prepare_response_block(response_block& block);

// One column's fit at one position, as a scan compares positions.
struct block_fit {
    double log_likelihood = 0.0;   // of the QTL model
    double lod = 0.0;
};

// Work space of one caller of fit_response_block (one per thread); only the block fit reads it.
struct block_fit_workspace {
    weighted_rows rows;                  // replayed_rotations: the position's rows,
    lsq_engine full, null;               // their full (7 columns) and null (constant) designs
    std::vector<double> full_steps;      // and rotations: rows x lsq_step_size(7),
    std::vector<double> null_steps;      // rows x lsq_step_size(1)
    std::vector<double> sum, weight;     // genotype_sums: 36 x count, or 36 for shared weights
    lsq_engine column;                   // genotype_sums: the design of a column with missing values
    std::vector<double> square;          // count
    std::vector<double> individual_weight, log_individual_weight;   // ni
    std::vector<double> probabilities;   // genotype_sums: the position's probabilities, ni x 36
    std::vector<float> probabilities_single;   // screened_sums: the same in single precision
    regression_workspace single;         // the columns left to weighted_regression
};

// The centre of column j of a genotype_sums block.
inline double column_centre(const response_block& block, int j) {
    return block.centres.empty() ? block.centre : block.centres[j];
}

// fits: block.count results at one position (probabilities and individual_stride as for
// weighted_regression), each equal to weighted_regression's log-likelihood and LOD for that
// column as block.method says. A column the shortcut does not settle (too few individuals, no
// variation, dependent columns, a result that is not finite) gets weighted_regression itself.
void fit_response_block(const double* probabilities, std::ptrdiff_t individual_stride,
                        const qtl_genotype_tables& tables, const response_block& block,
                        block_fit_workspace& work, block_fit* fits);
