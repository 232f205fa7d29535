// Whether a LOD is significant at a permutation threshold.
#pragma once

enum class qtl_verdict {
    none,               // no threshold (no permutations): no verdict
    not_significant,
    significant,
};

// Significant when the LOD lies strictly above the threshold: at least the level's share of the
// permutation maxima lies at or below the threshold, so only a LOD above it is rarer than that
// without a QTL. A threshold that is not a number gives no verdict.
qtl_verdict significance(double lod, double threshold);
