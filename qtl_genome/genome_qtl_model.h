// The multiple-QTL model of one trait: every QTL enters as the additive homologue model of
// interval mapping on its position's expected homologue indicators (regression on the genotype
// probabilities), all fitted at once by least squares, with the model's LOD against the
// constant alone.
#pragma once
#include <vector>

#include "least_squares.h"
#include "qtl_genotype_tables.h"
#include "qtl_scan.h"

// Columns of one QTL: the expected indicators of homologues model_homologue[0..5] (M2 M3 M4 M6
// M7 M8; homologues 1 and 5 are the references).
inline constexpr int qtl_columns = 6;

// The grid positions of every group in one list: position index = group_first[k] + cM.
struct genome_positions {
    std::vector<int> group_first;   // groups + 1: the index of each group's 0 cM, then the count
    std::vector<int> group_of;      // per index
    std::vector<int> cm_of;         // per index
    int count() const { return group_first.empty() ? 0 : group_first.back(); }
};
genome_positions list_positions(const std::vector<const genotype_grid*>& grids);

// The expected homologue indicators of every individual at every position, from the genotype
// probabilities: [(index * ni + i) * 6 + j] = sum over the 36 genotypes of probability x
// indicator of homologue model_homologue[j]. Computed once and shared by every trait.
std::vector<double> expected_indicators(const std::vector<const genotype_grid*>& grids,
                                        const qtl_genotype_tables& tables, const genome_positions& positions);

// One trait's regression problem: its individuals with a value, their values and columns.
struct qtl_design {
    int individual_count = 0;     // n: individuals with a value
    std::vector<double> y;        // n values
    std::vector<double> column;   // positions x n x 6, as expected_indicators for these individuals
    const double* at(int index) const {
        return column.data() + static_cast<std::size_t>(index) * individual_count * qtl_columns;
    }
};
// indicators: expected_indicators of the ni individuals; values: ni trait values (missing skipped).
qtl_design make_qtl_design(const std::vector<double>& indicators, int position_count, int individual_count,
                           const std::vector<double>& values);

// The fit of one model. Columns aliased on earlier ones (the constant first, then the QTL in the
// model's order) are left out of the fit, their effects fixed at 0, as interval mapping does.
struct qtl_model_fit {
    int qtl_count = 0;
    int fitted_columns = 0;           // constant and the columns not aliased
    double rss0 = 0.0;                // residual sum of squares of the constant alone
    double rss = 0.0;                 // of the model
    double lod = 0.0;                 // (n / 2) log10(rss0 / rss); 0 without variation
    double variance_pct = 0.0;        // 100 (1 - rss / rss0): the joint share of the variance
    double residual_variance = 0.0;   // rss / (n - fitted_columns)
    std::vector<double> coefficient;  // 1 + 6k: constant, then per QTL M2 M3 M4 M6 M7 M8
    std::vector<double> std_error;    // same order; not a number where not estimable
    std::vector<char> aliased;        // same order: 1 where the column was left out
};

// Folds the rows of a model (the constant, then each QTL's six columns in the order of qtl) with
// the values into e, leaving out every column aliased on the ones before it (found by the least
// squares' own test, then the rows folded again without it). kept: 1 + 6k flags, 1 for a column
// that is in e (in this order), 0 for one left out.
void factorise_qtl_model(const qtl_design& design, const std::vector<int>& qtl, lsq_engine& e,
                         std::vector<char>& kept);

// qtl: position indices of the model's QTL (any order; their columns enter in this order).
// work: the engine of one thread.
qtl_model_fit fit_qtl_model(const qtl_design& design, const std::vector<int>& qtl, lsq_engine& work);

// LOD of a model with residual sum of squares rss against rss0, on n individuals.
double model_lod(int individual_count, double rss0, double rss);
