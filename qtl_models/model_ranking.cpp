// Selection-sort ranking of models by SIC.
#include "model_ranking.h"

#include <utility>
#include <vector>

void rank_by_sic(const double* sic, int n, int* order) {
    std::vector<std::pair<double, int>> pairs(n);
    for (int i = 0; i < n; ++i) pairs[i] = {sic[i], i};
    // Strict < keeps the first of equal minima, but the swap can move an earlier tie behind a
    // later one: sic {3,3,1} gives order 2,1,0.
    for (int i = 0; i + 1 < n; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (pairs[j].first < pairs[best].first) best = j;
        std::swap(pairs[i], pairs[best]);
    }
    for (int i = 0; i < n; ++i) order[i] = pairs[i].second;
}
