// Fit of one simple model to the 36 genotype means (every mean an observation of weight 1).
#include "model_fit.h"

#include <cmath>

namespace {

// Folds the 36 rows of the chosen columns into the engine.
void fold_rows(lsq_engine& e, const double* design, int columns, const int* use, int used,
               const double* means) {
    lsq_start(e, used - 1, true);
    double row[max_model_columns];
    for (int g = 0; g < genotype_count; ++g) {
        for (int j = 0; j < used; ++j) row[j] = design[g * columns + use[j]];
        lsq_include(e, 1.0, row, means[g]);
    }
}

}  // namespace

double sic_penalty(int columns) {
    return static_cast<double>(static_cast<float>(columns * std::log(36.0)));
}

model_fit fit_model(const double* design, int columns, const double* means, lsq_engine& e) {
    model_fit fit;
    fit.columns = columns;
    int use[max_model_columns];
    int used = columns;
    for (int j = 0; j < columns; ++j) use[j] = j;

    // Drop dependent columns until the design has full rank; for a design of full rank the
    // check changes nothing in the factorisation.
    for (;;) {
        fold_rows(e, design, columns, use, used, means);
        bool dependent[max_model_columns];
        int fault = 0;
        lsq_check_singular(e, dependent, fault);
        if (fault == 0) break;
        int kept = 0;
        for (int j = 0; j < used; ++j)
            if (dependent[j])
                fit.aliased[use[j]] = true;
            else
                use[kept++] = use[j];
        used = kept;
    }
    fit.rank = used;

    double b[max_model_columns], se[max_model_columns], covariance[max_model_columns * (max_model_columns + 1) / 2];
    int fault = 0;
    lsq_coefficients(e, used, b, fault);
    lsq_residual_ss(e);
    double variance = 0.0;
    for (int j = 0; j < used; ++j) se[j] = 0.0;
    lsq_covariance(e, used, variance, covariance, static_cast<int>(std::size(covariance)), se, fault);
    for (int j = 0; j < used; ++j) {
        fit.coefficient[use[j]] = b[j];
        fit.std_error[use[j]] = se[j];
        fit.t_value[use[j]] = b[j] / se[j];
    }

    const double n = genotype_count;
    const double rss = e.residual_ss[used - 1];
    const double total = e.residual_ss[0];
    const double s2 = rss / (n - used);
    fit.adjusted_r2 = 100.0 * (1.0 - s2 / (total / (n - 1)));
    fit.sic = 36.0 * std::log(s2) + sic_penalty(used);
    return fit;
}
