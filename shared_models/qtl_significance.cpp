// The significance of a LOD at a permutation threshold.
#include "qtl_significance.h"

#include <cmath>

qtl_verdict significance(double lod, double threshold) {
    if (std::isnan(threshold)) return qtl_verdict::none;
    return lod > threshold ? qtl_verdict::significant : qtl_verdict::not_significant;
}
