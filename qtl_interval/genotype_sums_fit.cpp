// The weighted regression of a block of response columns at one position from each column's
// weighted sums per genotype, exactly (the passes in genotype_sums_passes.h in double), or as a
// screen (genotype_sums_screen.cpp).
#include "genotype_sums_passes.h"

int fit_by_genotype_sums(const double* probabilities, std::ptrdiff_t individual_stride,
                          const qtl_genotype_tables& tables, const response_block& block,
                          block_fit_workspace& work, block_fit* fits) {
    if (block.method == block_fit_method::screened_sums)
        return fit_by_screened_sums(probabilities, individual_stride, tables, block, work, fits);
    // A few columns (the refits after a screen) are taken a few side by side: each column's values
    // do not depend on how many stand beside it.
    return block.count <= few_columns
               ? fit_by_sums_in<double, few_columns>(probabilities, individual_stride, tables, block, work, fits)
               : fit_by_sums_in<double, mixture_tile>(probabilities, individual_stride, tables, block, work, fits);
}
