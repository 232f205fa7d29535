// The weighted regression of a block of response columns at one position: the block's checks and
// centred values, and the choice between the two ways of fitting it.
#include <cmath>

#include "weighted_fit_parts.h"
#include "weighted_regression.h"

// Fills the block's derived arrays from values, which hold column j at j * ni. centred and present
// are laid out by individual, at i * nb + j. replayable stays true only for a non-empty block with
// no missing value and every |v| <= 1e100. For example, ni = 3, nb = 2, values {1, 2, 6, 6, -99,
// 1} and a centre of 3 give centred {-2, 3, -1, 0, 3, -2}.
void prepare_response_block(response_block& block) {
    const int ni = block.individual_count, nb = block.count;
    // Both genotype_sums and screened_sums need the centred sums. The replay reads values
    // directly, so for it centred and present stay empty.
    const bool sums = block.method != block_fit_method::replayed_rotations;
    // (followed by response_block_padding zeros, which the sums of the last columns may read)
    block.centred.assign(sums ? static_cast<std::size_t>(ni) * nb + response_block_padding : 0, 0.0);
    block.present.assign(sums ? static_cast<std::size_t>(ni) * nb + response_block_padding : 0, 0.0);
    block.column_missing.assign(nb, 0);
    block.any_missing = false;
    block.replayable = nb > 0;
    for (int j = 0; j < nb; ++j) {
        const double centre = sums ? column_centre(block, j) : 0.0;
        for (int i = 0; i < ni; ++i) {
            const double v = block.values[static_cast<std::size_t>(j) * ni + i];
            // A missing value leaves its centred and present entries at zero, so the sums leave
            // that individual out of that column. It also bars replay for the whole block.
            if (is_missing_trait(v)) {
                block.any_missing = true;
                block.column_missing[j] = 1;
                block.replayable = false;
                continue;
            }
            // (beyond 1e100 a sum of squares or a standard error could overflow)
            if (!(std::fabs(v) <= 1e100)) block.replayable = false;
            if (!sums) continue;
            const std::size_t at = static_cast<std::size_t>(i) * nb + j;
            block.centred[at] = v - centre;
            block.present[at] = 1.0;
        }
    }
    // Only screened_sums gets single-precision copies; for the other methods they stay empty.
    const bool single = block.method == block_fit_method::screened_sums;
    block.centred_single.assign(single ? block.centred.size() : 0, 0.0f);
    block.present_single.assign(single ? block.present.size() : 0, 0.0f);
    for (std::size_t at = 0; at < block.centred_single.size(); ++at) {
        block.centred_single[at] = static_cast<float>(block.centred[at]);
        block.present_single[at] = static_cast<float>(block.present[at]);
    }
}

// Fits column j alone with weighted_regression in work.single, keeping only the log-likelihood and
// the LOD. It is also the fallback for each column the replay cannot settle.
block_fit fit_single_column(const double* probabilities, std::ptrdiff_t individual_stride,
                            const qtl_genotype_tables& tables, const response_block& block, int j,
                            block_fit_workspace& work) {
    const regression_fit fit =
        weighted_regression(block.individual_count, probabilities, individual_stride,
                            block.values.data() + static_cast<std::size_t>(j) * block.individual_count, tables,
                            work.single);
    return {fit.log_likelihood, fit.lod};
}

void fit_response_block(const double* probabilities, std::ptrdiff_t individual_stride,
                        const qtl_genotype_tables& tables, const response_block& block,
                        block_fit_workspace& work, block_fit* fits) {
    // The count of settled columns that the replay returns is not used here.
    if (block.method == block_fit_method::replayed_rotations)
        fit_by_replayed_rotations(probabilities, individual_stride, tables, block, work, fits);
    else
        fit_by_genotype_sums(probabilities, individual_stride, tables, block, work, fits);
}
