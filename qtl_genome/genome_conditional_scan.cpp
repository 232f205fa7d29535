// Residual sums of squares of a held model plus one QTL at each candidate position.
#include "genome_conditional_scan.h"

#include <cmath>

// The model held is factorised once (its rows folded into R and D by the suite's least squares).
// A candidate's six columns X enter through their cross products with the model's columns, C'X:
// the projections v of each column on the model follow from them by one triangular solve, and
// with r the model's residuals,
//   Z'Z = X'X - sum over model columns of D v v'      (Z: X less its fit on the model)
//   Z'r = X'y - (C'X)' b                              (b: the model's coefficients)
// and adding the candidate lowers the residual sum of squares by (Z'r)' (Z'Z)^-1 (Z'r), taken by
// eliminating Z'Z's columns in order; a column whose pivot falls below 1e-9 of its sum of squares
// is aliased on the model and the columns before it, and is left out as the fit leaves it out.
// A candidate costs 6 x (model columns) x n products, against a refit's 36 x (model columns)^2.

namespace {

constexpr double alias_tolerance = 1e-9;

}  // namespace

void conditional_scan(const qtl_design& d, const std::vector<int>& held, int first, int last,
                      const char* allowed, conditional_scan_workspace& w, double* rss) {
    const int n = d.individual_count;
    const int k = static_cast<int>(held.size());

    // The held model, without its aliased columns.
    lsq_engine& e = w.model;
    std::vector<char> wanted;
    factorise_qtl_model(d, held, e, wanted);
    const int m = e.column_count;
    w.coefficient.assign(m, 0.0);
    int fault = 0;
    lsq_coefficients(e, m, w.coefficient.data(), fault);
    lsq_residual_ss(e);
    const double rss_held = e.residual_ss[m - 1];
    w.column_qtl.clear();
    w.column_j.clear();
    for (int q = 0; q < k; ++q)
        for (int j = 0; j < qtl_columns; ++j)
            if (wanted[1 + q * qtl_columns + j]) {
                w.column_qtl.push_back(q);
                w.column_j.push_back(j);
            }
    w.cross.assign(static_cast<std::size_t>(qtl_columns) * m, 0.0);
    w.projection.assign(static_cast<std::size_t>(qtl_columns) * m, 0.0);
    std::vector<double> qtl_cross(static_cast<std::size_t>(k) * 36);

    for (int index = first; index < last; ++index) {
        double& result = rss[index - first];
        if (allowed && !allowed[index - first]) {
            result = std::nan("");
            continue;
        }
        const double* x = d.at(index);
        // X'X, X'y, X'1 and X'X_q for every held QTL q.
        double xx[qtl_columns][qtl_columns] = {}, xy[qtl_columns] = {}, x1[qtl_columns] = {};
        for (int i = 0; i < n; ++i) {
            const double* xi = x + static_cast<std::size_t>(i) * qtl_columns;
            for (int j = 0; j < qtl_columns; ++j) {
                x1[j] += xi[j];
                xy[j] += xi[j] * d.y[i];
                for (int l = 0; l <= j; ++l) xx[j][l] += xi[j] * xi[l];
            }
        }
        for (int q = 0; q < k; ++q) {
            double s[qtl_columns][qtl_columns] = {};
            const double* z = d.at(held[q]);
            for (int i = 0; i < n; ++i) {
                const double* xi = x + static_cast<std::size_t>(i) * qtl_columns;
                const double* zi = z + static_cast<std::size_t>(i) * qtl_columns;
                for (int a = 0; a < qtl_columns; ++a)
                    for (int j = 0; j < qtl_columns; ++j) s[a][j] += zi[a] * xi[j];
            }
            for (int a = 0; a < qtl_columns; ++a)
                for (int j = 0; j < qtl_columns; ++j) qtl_cross[(q * qtl_columns + a) * qtl_columns + j] = s[a][j];
        }
        // C'X in the model's column order, the projections, Z'Z and Z'r.
        double zz[qtl_columns][qtl_columns], zr[qtl_columns];
        for (int j = 0; j < qtl_columns; ++j) {
            double* c = w.cross.data() + static_cast<std::size_t>(j) * m;
            c[0] = x1[j];
            for (int col = 1; col < m; ++col)
                c[col] = qtl_cross[(w.column_qtl[col - 1] * qtl_columns + w.column_j[col - 1]) * qtl_columns + j];
            lsq_projections_from_cross_products(e, c, w.projection.data() + static_cast<std::size_t>(j) * m);
            double fitted = 0.0;
            for (int col = 0; col < m; ++col) fitted += c[col] * w.coefficient[col];
            zr[j] = xy[j] - fitted;
        }
        for (int j = 0; j < qtl_columns; ++j) {
            const double* vj = w.projection.data() + static_cast<std::size_t>(j) * m;
            for (int l = 0; l <= j; ++l) {
                const double* vl = w.projection.data() + static_cast<std::size_t>(l) * m;
                double explained = 0.0;
                for (int col = 0; col < m; ++col) explained += e.row_multipliers[col] * vj[col] * vl[col];
                zz[j][l] = zz[l][j] = xx[j][l] - explained;
            }
        }
        // Elimination of the candidate's columns in order.
        double reduction = 0.0;
        for (int j = 0; j < qtl_columns; ++j) {
            const double pivot = zz[j][j];
            if (!(pivot > alias_tolerance * xx[j][j])) continue;
            reduction += zr[j] * zr[j] / pivot;
            for (int l = j + 1; l < qtl_columns; ++l) {
                const double factor = zz[l][j] / pivot;
                zr[l] -= factor * zr[j];
                for (int c = j + 1; c < qtl_columns; ++c) zz[l][c] -= factor * zz[j][c];
            }
        }
        result = rss_held - reduction;
    }
}
