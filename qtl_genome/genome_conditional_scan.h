// The conditional scan of a multiple-QTL model: the residual sum of squares of the model held
// plus one more QTL at each of a range of positions, all from one factorisation of the model.
#pragma once
#include <vector>

#include "genome_qtl_model.h"
#include "least_squares.h"

// Work space of one caller (one per thread).
struct conditional_scan_workspace {
    lsq_engine model;                   // the held model's factorisation
    std::vector<double> coefficient;    // its fitted coefficients
    std::vector<int> column_qtl, column_j;   // per fitted column after the constant: the QTL and column
    std::vector<double> cross, projection;   // 6 x fitted columns
};

// held: position indices of the QTL kept in the model; candidates first .. last - 1 (position
// indices); allowed: null, or one flag per candidate (0 = skip, its result not a number).
// rss: last - first values, the residual sum of squares of held + a QTL at each candidate.
// Equal, up to rounding, to fit_qtl_model(held + candidate).rss (the tests check it).
void conditional_scan(const qtl_design& design, const std::vector<int>& held, int first, int last,
                      const char* allowed, conditional_scan_workspace& work, double* rss);
