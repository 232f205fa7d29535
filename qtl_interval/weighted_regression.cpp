// Weighted regression of one trait column on the parental homologues at one position, with its
// mixture log-likelihood and LOD against the model without QTL; its rows, genotype means and
// mixture likelihood serve the block fits too.
#include "weighted_regression.h"

#include <algorithm>
#include <cmath>

#include "weighted_fit_parts.h"

namespace {

// An individual's mixture likelihood is the sum over its rows [begin, end) of weight * normal
// density(y - mean; variance); root = sqrt(2 pi variance). The plain sum is taken, and its
// logarithm; when it underflows (an individual far from every fitted mean) or overflows (a tiny
// variance) the sum is taken again in the log domain (log_domain_mixture).

// mean_of_genotype: the row's genotype's mean, or with one_mean the first for every row.
double log_domain_mixture(const weighted_rows& w, std::size_t begin, std::size_t end, double y,
                          double variance, double root, const double* mean_of_genotype, bool one_mean) {
    double top = -HUGE_VAL;
    for (std::size_t r = begin; r < end; ++r) {
        const double d = y - mean_of_genotype[one_mean ? 0 : w.genotype[r]];
        top = std::max(top, -(d * d) / (2.0 * variance));
    }
    double scaled = 0.0;
    for (std::size_t r = begin; r < end; ++r) {
        const double d = y - mean_of_genotype[one_mean ? 0 : w.genotype[r]];
        scaled += w.weight[r] * std::exp(-(d * d) / (2.0 * variance) - top);
    }
    return std::log(scaled) + top - std::log(root);
}

// The QTL model: the mean of each row's genotype.
inline double qtl_log_mixture(const weighted_rows& w, std::size_t begin, std::size_t end, double y,
                              double variance, double root, const double* mean_of_genotype) {
    double sum = 0.0;
    for (std::size_t r = begin; r < end; ++r) {
        const double d = y - mean_of_genotype[w.genotype[r]];
        sum += w.weight[r] * (std::exp(-(d * d) / (2.0 * variance)) / root);
    }
    if (sum > 0.0 && std::isfinite(sum)) return std::log(sum);
    return log_domain_mixture(w, begin, end, y, variance, root, mean_of_genotype, false);
}

// The null model: one mean for every row, so the density is worked out once.
inline double null_log_mixture(const weighted_rows& w, std::size_t begin, std::size_t end, double y,
                               double variance, double root, double mean) {
    const double d = y - mean;
    const double f = std::exp(-(d * d) / (2.0 * variance)) / root;
    double sum = 0.0;
    for (std::size_t r = begin; r < end; ++r) sum += w.weight[r] * f;
    if (sum > 0.0 && std::isfinite(sum)) return std::log(sum);
    return log_domain_mixture(w, begin, end, y, variance, root, &mean, true);
}

// A fit whose sums overflowed (values beyond about 1e150) cannot be shown: it counts as no fit.
bool all_finite(const regression_fit& f) {
    for (int j = 0; j < 7; ++j)
        if (!std::isfinite(f.coefficient[j]) || !std::isfinite(f.std_error[j])) return false;
    return std::isfinite(f.error_mean_square) && std::isfinite(f.percent_variance) && std::isfinite(f.lod) &&
           !std::isnan(f.log_likelihood);
}

regression_fit overflowed(double total_weight) {
    regression_fit f;
    f.total_weight = total_weight;
    f.too_large = true;
    f.log_likelihood = -HUGE_VAL;
    return f;
}

}  // namespace

bool is_missing_trait(double value) { return std::round(value) == -99.0; }

mixture_log_likelihoods log_likelihoods(const weighted_rows& rows, const double* values, double variance,
                                        const double* mean_of_genotype, double null_variance, double null_mean) {
    // Both models are summed in one pass (the order of each sum is that of the individuals
    // either way).
    const double root = std::sqrt(fit_two_pi * variance), null_root = std::sqrt(fit_two_pi * null_variance);
    mixture_log_likelihoods total;
    const std::size_t runs = rows.run_begin.empty() ? 0 : rows.run_begin.size() - 1;
    for (std::size_t k = 0; k < runs; ++k) {
        const std::size_t begin = rows.run_begin[k], end = rows.run_begin[k + 1];
        const double y = values[rows.individual[begin]];
        total.qtl += qtl_log_mixture(rows, begin, end, y, variance, root, mean_of_genotype);
        total.null += null_log_mixture(rows, begin, end, y, null_variance, null_root, null_mean);
    }
    return total;
}

double collect_rows(int individual_count, const double* probabilities, std::ptrdiff_t individual_stride,
                    const double* values, weighted_rows& rows) {
    rows.genotype.clear();
    rows.individual.clear();
    rows.weight.clear();
    rows.run_begin.clear();
    double W = 0.0;
    for (int i = 0; i < individual_count; ++i) {
        if (is_missing_trait(values[i])) continue;
        const std::size_t first = rows.weight.size();
        const double* p = probabilities + i * individual_stride;
        for (int g = 0; g < qtl_genotype_count; ++g) {
            if (!(p[g] > 0.0)) continue;
            rows.genotype.push_back(g);
            rows.individual.push_back(i);
            rows.weight.push_back(p[g]);
            W += p[g];
        }
        if (rows.weight.size() > first) rows.run_begin.push_back(first);
    }
    rows.run_begin.push_back(rows.weight.size());
    return W;
}

void genotype_means(const double* coefficient, const qtl_genotype_tables& tables, double* mean_of_genotype) {
    for (int g = 0; g < qtl_genotype_count; ++g) {
        double mu = coefficient[0];
        for (int j = 0; j < 6; ++j) mu += coefficient[j + 1] * tables.indicator[g][model_homologue[j]];
        mean_of_genotype[g] = mu;
    }
}

regression_fit weighted_regression(int individual_count, const double* probabilities,
                                   std::ptrdiff_t individual_stride, const double* values,
                                   const qtl_genotype_tables& tables, regression_workspace& work) {
    regression_fit fit;

    // Rows of positive weight, individual-major.
    weighted_rows& rows = work.rows;
    const double W = collect_rows(individual_count, probabilities, individual_stride, values, rows);
    fit.total_weight = W;
    // W adds up probabilities that sum to the number of individuals with a value; rounding
    // keeps a sum that lands just below a whole number from losing an individual.
    const long long observations = std::llround(W);
    if (observations <= 7) return fit;   // too few individuals to estimate seven coefficients
    fit.fitted = true;
    const std::size_t n = rows.weight.size();

    // Full model: constant and homologues 2, 3, 4, 6, 7, 8.
    lsq_engine& e = work.full;
    lsq_start(e, 6, true);
    double x[7];
    for (std::size_t r = 0; r < n; ++r) {
        design_row(tables, rows.genotype[r], x);
        lsq_include(e, rows.weight[r], x, values[rows.individual[r]]);
    }
    e.observation_count = static_cast<int>(observations);
    bool dependent[7];
    int fault = 0;
    lsq_check_singular(e, dependent, fault);
    for (int j = 0; j < 6; ++j) fit.dependent[j] = dependent[j + 1];
    lsq_coefficients(e, 7, fit.coefficient, fault);
    lsq_residual_ss(e);
    const double rss1 = e.residual_ss[6];
    const double rms = rss1 / (W - 7.0);
    double residual_variance = 0.0, covariance[28], std_error[7];
    lsq_covariance(e, 7, residual_variance, covariance, 28, std_error, fault);
    if (fault == 0)
        for (int j = 0; j < 7; ++j) fit.std_error[j] = std_error[j];
    fit.error_mean_square = rms;

    // Null model: the constant alone.
    lsq_engine& z = work.null;
    lsq_start(z, 0, true);
    for (std::size_t r = 0; r < n; ++r) {
        double one = 1.0;
        lsq_include(z, rows.weight[r], &one, values[rows.individual[r]]);
    }
    z.observation_count = static_cast<int>(observations);
    double m0 = 0.0;
    lsq_coefficients(z, 1, &m0, fault);
    lsq_residual_ss(z);
    const double rss0 = z.residual_ss[0];
    const double rms0 = rss0 / (W - 1.0);

    // Without variation the rounding noise in rss0 and rss1 would show as a percentage of
    // variance and a LOD; an exact fit leaves no variance for the likelihood. Such a fit
    // shows no evidence and never wins a position.
    double sum_of_squares = 0.0;
    for (std::size_t r = 0; r < n; ++r) {
        const double y = values[rows.individual[r]];
        sum_of_squares += rows.weight[r] * y * y;
    }
    if (!has_variation(rss0, sum_of_squares) || !(rms > 0.0)) {
        fit.log_likelihood = -HUGE_VAL;
        fit.lod = 0.0;
        return all_finite(fit) && std::isfinite(sum_of_squares) ? fit : overflowed(W);
    }
    fit.percent_variance = std::max(0.0, 100.0 * (1.0 - rms / rms0));
    double mean_of_genotype[qtl_genotype_count];
    genotype_means(fit.coefficient, tables, mean_of_genotype);
    const mixture_log_likelihoods ln_l = log_likelihoods(rows, values, rms, mean_of_genotype, rms0, m0);
    fit.log_likelihood = ln_l.qtl;
    fit.lod = (ln_l.qtl - ln_l.null) * fit_log10_e;
    return all_finite(fit) ? fit : overflowed(W);
}
