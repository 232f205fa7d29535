// The screen of a block (screened_sums): the passes of the block fit with the sums over
// individuals in single precision, products fused with sums where the processor can (the
// screen's values may differ in the last places from one processor to another; the exact fit
// that follows a screen does not).
#include "genotype_sums_passes.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

// While it exists, numbers below the smallest normal float are read and written as zero (on
// x86). Probabilities of 1e-40 are common in the grids: normal doubles but subnormal floats, and
// each operation on a subnormal float costs the processor a hundred cycles; the screen loses
// nothing of use by taking them as zero.
struct subnormals_as_zero {
#if defined(__SSE__)
    unsigned saved = _mm_getcsr();
    subnormals_as_zero() { _mm_setcsr(saved | 0x8040); }   // flush to zero, denormals are zero
    ~subnormals_as_zero() { _mm_setcsr(saved); }
#endif
};

}  // namespace

int fit_by_screened_sums(const double* probabilities, std::ptrdiff_t individual_stride,
                         const qtl_genotype_tables& tables, const response_block& block, block_fit_workspace& work,
                         block_fit* fits) {
    const subnormals_as_zero flush;
    return block.count <= few_columns
               ? fit_by_sums_in<float, few_columns>(probabilities, individual_stride, tables, block, work, fits)
               : fit_by_sums_in<float, mixture_tile>(probabilities, individual_stride, tables, block, work, fits);
}
