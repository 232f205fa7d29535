// The least-squares fit of a multiple-QTL model on expected homologue indicators, and its LOD.
#include "genome_qtl_model.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "weighted_regression.h"

// Numbers the positions of all groups consecutively. Two groups with last positions 2 and 1 give
// group_first {0,3,5}, group_of {0,0,0,1,1} and cm_of {0,1,2,0,1}.
genome_positions list_positions(const std::vector<const genotype_grid*>& grids) {
    genome_positions p;
    p.group_first.push_back(0);
    for (std::size_t k = 0; k < grids.size(); ++k) {
        for (int cm = 0; cm <= grids[k]->last_position; ++cm) {
            p.group_of.push_back(static_cast<int>(k));
            p.cm_of.push_back(cm);
        }
        p.group_first.push_back(static_cast<int>(p.group_of.size()));
    }
    return p;
}

std::vector<double> expected_indicators(const std::vector<const genotype_grid*>& grids,
                                        const qtl_genotype_tables& tables, const genome_positions& positions) {
    const int ni = grids.empty() ? 0 : grids[0]->individual_count;
    // Zero-filled because the loop below accumulates into each entry with +=.
    std::vector<double> columns(static_cast<std::size_t>(positions.count()) * ni * qtl_columns, 0.0);
    const int total = positions.count();
#pragma omp parallel for schedule(static)
    for (int index = 0; index < total; ++index) {
        const genotype_grid& grid = *grids[positions.group_of[index]];
        for (int i = 0; i < ni; ++i) {
            const double* p = grid.at(i, positions.cm_of[index]);
            double* x = columns.data() + (static_cast<std::size_t>(index) * ni + i) * qtl_columns;
            for (int g = 0; g < qtl_genotype_count; ++g)
                for (int j = 0; j < qtl_columns; ++j) x[j] += p[g] * tables.indicator[g][model_homologue[j]];
        }
    }
    return columns;
}

// Keeps the individuals with a value in their original order, so y[r] and row r of every position
// refer to the same individual kept[r]; the indicators are re-indexed from ni to n individuals.
qtl_design make_qtl_design(const std::vector<double>& indicators, int position_count, int individual_count,
                           const std::vector<double>& values) {
    qtl_design d;
    std::vector<int> kept;
    for (int i = 0; i < individual_count; ++i)
        if (!is_missing_trait(values[i])) {
            kept.push_back(i);
            d.y.push_back(values[i]);
        }
    const int n = static_cast<int>(kept.size());
    d.individual_count = n;
    d.column.resize(static_cast<std::size_t>(position_count) * n * qtl_columns);
    for (int index = 0; index < position_count; ++index)
        for (int r = 0; r < n; ++r)
            for (int j = 0; j < qtl_columns; ++j)
                d.column[(static_cast<std::size_t>(index) * n + r) * qtl_columns + j] =
                    indicators[(static_cast<std::size_t>(index) * individual_count + kept[r]) * qtl_columns + j];
    return d;
}

double model_lod(int individual_count, double rss0, double rss) {
    // The negated comparisons also return 0 for a not-a-number sum; a model that does not lower
    // the RSS gives 0. For n = 100, rss0 = 50 and rss = 40, LOD = 50 x log10(1.25) ≈ 4.85.
    if (!(rss0 > 0.0) || !(rss > 0.0) || rss >= rss0) return 0.0;
    return 0.5 * individual_count * std::log10(rss0 / rss);
}

namespace {

// Folds the n rows of the columns listed (wanted: 1 + 6k flags over the constant and the QTL
// columns) with the values into e; the constant comes first.
void fold_model(const qtl_design& d, const std::vector<int>& qtl, const std::vector<char>& wanted, lsq_engine& e) {
    // m counts the wanted columns including the constant, so the engine is started with m - 1
    // columns besides it.
    int m = 0;
    for (char w : wanted) m += w != 0;
    lsq_start(e, m - 1, true);
    std::vector<double> x(m);
    for (int i = 0; i < d.individual_count; ++i) {
        int c = 0;
        x[c++] = 1.0;
        // Each row is built as 1.0, then the wanted columns of each QTL in the order of qtl,
        // matching wanted's layout of 1 + q x 6 + j.
        for (std::size_t q = 0; q < qtl.size(); ++q) {
            const double* row = d.at(qtl[q]) + static_cast<std::size_t>(i) * qtl_columns;
            for (int j = 0; j < qtl_columns; ++j)
                if (wanted[1 + q * qtl_columns + j]) x[c++] = row[j];
        }
        // Every row has weight 1.0, so the fit is ordinary unweighted least squares.
        lsq_include(e, 1.0, x.data(), d.y[i]);
    }
    e.observation_count = d.individual_count;
}

}  // namespace

void factorise_qtl_model(const qtl_design& d, const std::vector<int>& qtl, lsq_engine& e, std::vector<char>& kept) {
    const int total = 1 + qtl_columns * static_cast<int>(qtl.size());
    kept.assign(total, 1);
    fold_model(d, qtl, kept, e);
    const std::unique_ptr<bool[]> dependent = std::make_unique<bool[]>(total);
    int fault = 0;
    lsq_check_singular(e, dependent.get(), fault);
    // A fault of 0 means no column was found dependent, so the first fold stands and every flag
    // stays 1.
    if (fault == 0) return;
    // The constant (c = 0) is always kept. The rows are folded again from the start without the
    // dependent columns, so e holds only the kept ones.
    for (int c = 1; c < total; ++c) kept[c] = dependent[c] ? 0 : 1;
    fold_model(d, qtl, kept, e);
}

qtl_model_fit fit_qtl_model(const qtl_design& d, const std::vector<int>& qtl, lsq_engine& e) {
    qtl_model_fit f;
    const int k = static_cast<int>(qtl.size());
    const int total = 1 + qtl_columns * k;
    f.qtl_count = k;
    f.coefficient.assign(total, 0.0);
    // Standard errors start as not a number and coefficients as 0, which is what the aliased
    // columns keep.
    f.std_error.assign(total, std::nan(""));
    f.aliased.assign(total, 0);

    std::vector<char> wanted;
    factorise_qtl_model(d, qtl, e, wanted);
    for (int c = 0; c < total; ++c) f.aliased[c] = wanted[c] ? 0 : 1;
    int fault = 0;
    const int m = e.column_count;
    f.fitted_columns = m;
    std::vector<double> b(m);
    lsq_coefficients(e, m, b.data(), fault);
    lsq_residual_ss(e);
    f.rss0 = e.residual_ss[0];
    // The RSS of the constant alone is read from residual_ss[0], and that of the full model from
    // residual_ss[m - 1].
    f.rss = e.residual_ss[m - 1];
    const int n = d.individual_count;
    std::vector<double> se(m, std::nan(""));
    f.residual_variance = std::nan("");
    // Standard errors and the residual variance need n - m > 0 degrees of freedom; otherwise they
    // stay not a number. The covariance is stored as a packed triangle of m(m + 1)/2 values.
    if (n > m) {
        double residual_variance = 0.0;
        std::vector<double> covariance(static_cast<std::size_t>(m) * (m + 1) / 2);
        lsq_covariance(e, m, residual_variance, covariance.data(), static_cast<int>(covariance.size()), se.data(),
                       fault);
        if (fault != 0) se.assign(m, std::nan(""));
        f.residual_variance = f.rss / (n - m);
    }
    // Spreads the m fitted values back over the 1 + 6k slots in order, skipping the aliased
    // columns.
    for (int c = 0, used = 0; c < total; ++c) {
        if (!wanted[c]) continue;
        f.coefficient[c] = b[used];
        f.std_error[c] = se[used];
        ++used;
    }
    f.lod = model_lod(n, f.rss0, f.rss);
    // Clamped at 0, and 0 when rss0 is 0; for rss0 = 50 and rss = 40 the result is 20 %.
    f.variance_pct = f.rss0 > 0.0 ? std::max(0.0, 100.0 * (1.0 - f.rss / f.rss0)) : 0.0;
    return f;
}
