// LOD support interval: the positions around the peak within `drop` of its LOD.
#include "support_interval.h"

support_interval lod_support_interval(const double* profile, int count, int peak, double drop) {
    const double floor = profile[peak] - drop;
    support_interval s{peak, peak};
    while (s.from > 0 && profile[s.from - 1] >= floor) --s.from;
    while (s.to + 1 < count && profile[s.to + 1] >= floor) ++s.to;
    return s;
}
