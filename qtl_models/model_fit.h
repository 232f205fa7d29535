// Least-squares fit of one simple model to the 36 genotype means, with adjusted R-squared and
// the Schwarz information criterion.
#pragma once
#include "least_squares.h"
#include "model_catalogue.h"

struct model_fit {
    int columns = 0;                                 // c, constant included
    int rank = 0;                                    // columns not aliased
    double coefficient[max_model_columns]{};         // constant first
    double std_error[max_model_columns]{};
    double t_value[max_model_columns]{};
    bool aliased[max_model_columns]{};               // linearly dependent on earlier columns
    double adjusted_r2 = 0.0;                        // percent
    double sic = 0.0;
};

// The SIC penalty of a model with c columns: c ln 36 rounded to single precision
// (7.1670379638671875 for c = 2, 10.750556945800781 for 3, 25.084632873535156 for 7).
double sic_penalty(int columns);

// design: 36 rows of `columns` values (constant 1 first); means: 36 values.
// A column that is a linear combination of earlier ones is aliased: coefficient 0, no standard
// error, and the model is fitted, judged and penalised with the remaining columns.
model_fit fit_model(const double* design, int columns, const double* means, lsq_engine& engine);
