// The weighted regression of a block of complete response columns at one position, with the
// rows' rotations recorded once and replayed for each column. Exact: the rotations depend only
// on the rows (design and weights), and each column is carried through them in the order and
// with the operations weighted_regression's lsq_include would use, then fitted and scored by
// weighted_regression's own pieces; so every result is bit for bit weighted_regression's.
#include <cmath>

#include "weighted_fit_parts.h"
#include "weighted_regression.h"

namespace {

constexpr int full_step = lsq_step_size(7);
constexpr int null_step = lsq_step_size(1);

// Folds the rows of the position into the full and null designs, recording every rotation.
// values: any column of the block (none missing: the rows are the same for all). Returns W, or
// 0 when the position is left to weighted_regression: too few individuals, or a column linearly
// dependent on the others (the singularity check would then move each column's projections).
double record_rows(const double* probabilities, std::ptrdiff_t individual_stride,
                   const qtl_genotype_tables& tables, int individual_count, const double* values,
                   block_fit_workspace& work) {
    const double W = collect_rows(individual_count, probabilities, individual_stride, values, work.rows);
    if (std::llround(W) <= 7) return 0.0;
    const std::size_t n = work.rows.weight.size();
    work.full_steps.resize(n * full_step);
    work.null_steps.resize(n * null_step);
    lsq_start(work.full, 6, true);
    lsq_start(work.null, 0, true);
    for (std::size_t r = 0; r < n; ++r) {
        double x[7];
        design_row(tables, work.rows.genotype[r], x);
        lsq_include_recorded(work.full, work.rows.weight[r], x, &work.full_steps[r * full_step]);
        double one = 1.0;
        lsq_include_recorded(work.null, work.rows.weight[r], &one, &work.null_steps[r * null_step]);
    }
    bool dependent[7];
    int fault = 0;
    lsq_check_singular(work.full, dependent, fault);
    return fault == 0 ? W : 0.0;
}

// One column through the recorded rows: its log-likelihood and LOD, as weighted_regression
// computes them. False for a fit without variation or with a result that is not finite: such
// fits are left to weighted_regression, which holds the rules for them.
bool replay_column(const qtl_genotype_tables& tables, const block_fit_workspace& work, double W,
                   const double* values, block_fit& fit) {
    const weighted_rows& rows = work.rows;
    double projections[7] = {}, error_ss = 0.0, m0 = 0.0, error0 = 0.0, sum_of_squares = 0.0;
    // Row by row, the three sums side by side (their chains of operations overlap).
    const std::size_t runs = rows.run_begin.size() - 1;
    for (std::size_t k = 0; k < runs; ++k) {   // the rows of one individual share its value
        const double y = values[rows.individual[rows.run_begin[k]]];
        for (std::size_t r = rows.run_begin[k]; r < rows.run_begin[k + 1]; ++r) {
            sum_of_squares += rows.weight[r] * y * y;
            lsq_replay_rows(&work.full_steps[r * full_step], 7, 1, y, projections, error_ss);
            lsq_replay_rows(&work.null_steps[r * null_step], 1, 1, y, &m0, error0);
        }
    }
    const double rms = error_ss / (W - 7.0);
    const double rms0 = error0 / (W - 1.0);
    if (!has_variation(error0, sum_of_squares) || !(rms > 0.0)) return false;

    double b[7];   // no column fell below its tolerance: the plain back substitution
    lsq_solve(work.full, 7, projections, b);
    for (double v : b)
        if (!std::isfinite(v)) return false;
    double mean_of_genotype[qtl_genotype_count];
    genotype_means(b, tables, mean_of_genotype);
    const mixture_log_likelihoods ln_l = log_likelihoods(rows, values, rms, mean_of_genotype, rms0, m0);
    const double lod = (ln_l.qtl - ln_l.null) * fit_log10_e;
    if (std::isnan(ln_l.qtl) || !std::isfinite(lod)) return false;
    fit = {ln_l.qtl, lod};
    return true;
}

}  // namespace

int fit_by_replayed_rotations(const double* probabilities, std::ptrdiff_t individual_stride,
                               const qtl_genotype_tables& tables, const response_block& block,
                               block_fit_workspace& work, block_fit* fits) {
    const int ni = block.individual_count;
    const double W = block.replayable
                         ? record_rows(probabilities, individual_stride, tables, ni, block.values.data(), work)
                         : 0.0;
    int settled = 0;
    for (int j = 0; j < block.count; ++j) {
        const double* values = block.values.data() + static_cast<std::size_t>(j) * ni;
        if (W > 0.0 && replay_column(tables, work, W, values, fits[j]))
            ++settled;
        else
            fits[j] = fit_single_column(probabilities, individual_stride, tables, block, j, work);
    }
    return settled;
}
