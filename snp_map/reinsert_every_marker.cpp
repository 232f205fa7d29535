// Every marker in turn, in spaced batches (every third marker at once), is taken out and put
// back where the multipoint likelihood is highest, when that beats its own place by a clear
// margin; rounds go on while markers move. This mends local misorders that exchanges of
// neighbours cannot reach.
#include "map_moves.h"

void reinsert_every_marker(working_map& map, const search_settings& s) {
    const search_settings::every_marker_settings& how = s.every;
    for (int round = 0; round < how.rounds; ++round) {
        int moved = 0;
        for (int b = 0; b < how.batches; ++b) {
            const int M = static_cast<int>(map.order.size());
            std::vector<char> out(static_cast<std::size_t>(M), 0);
            for (int k = b; k < M; k += how.batches) out[k] = 1;
            const working_map kept = map;
            const int n = reinsert_markers(map, out, how.put_back, s);
            if (map.fit.log10_likelihood < kept.fit.log10_likelihood) map = kept;
            else moved += n;
        }
        if (moved <= static_cast<int>(map.order.size()) / how.share) break;
    }
}
