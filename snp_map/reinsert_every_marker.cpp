// Every marker in turn, in spaced batches, is taken out and put back where the multipoint
// likelihood is highest, when that beats its own place by a clear margin; rounds go on while
// they pay. This mends local misorders that exchanges of neighbours cannot reach. The rounds
// take out by turns every third marker at once, and every third run of markers at one place (no
// crossover expected between them): markers that share their pattern of scores leave together
// and may move together, where one of them taken out alone is held in place by the others; and
// one taken out alone is placed against its own neighbours, which a run taken out whole lacks.
#include "map_moves.h"

void reinsert_every_marker(working_map& map, const search_settings& s) {
    const search_settings::every_marker_settings& how = s.every;
    bool quiet_before = false;
    for (int round = 0; round < how.rounds; ++round) {
        const bool by_runs = round % 2 == 1;
        int moved = 0;
        const double before = map.fit.log10_likelihood;
        for (int b = 0; b < how.batches; ++b) {
            const int M = static_cast<int>(map.order.size());
            std::vector<char> out(static_cast<std::size_t>(M), 0);
            if (by_runs) {
                const std::vector<int> run = runs_at_one_place(map, s.one_place_crossovers);
                for (int k = 0; k < M; ++k) out[k] = run[k] % how.batches == b;
            } else {
                for (int k = b; k < M; k += how.batches) out[k] = 1;
            }
            const working_map kept = map;
            const int n = reinsert_markers(map, out, how.put_back, s);
            if (map.fit.log10_likelihood < kept.fit.log10_likelihood) map = kept;
            else moved += n;
        }
        // a round of either kind that changes little ends the rounds once the other kind has
        // had its turn and changed little as well
        const bool quiet = moved <= static_cast<int>(map.order.size()) / how.share ||
                           map.fit.log10_likelihood - before < how.min_round_gain;
        if (quiet && quiet_before) break;
        quiet_before = quiet;
    }
}
