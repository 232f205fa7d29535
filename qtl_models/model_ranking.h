// Ranking of models by the Schwarz information criterion, smallest first.
#pragma once

// sic: n values in catalogue order; order: receives n model indices (0-based) in ranking order.
// A selection sort: at each position the first of the remaining smallest values is swapped in,
// which fixes the order of exact ties (not necessarily catalogue order).
void rank_by_sic(const double* sic, int n, int* order);
