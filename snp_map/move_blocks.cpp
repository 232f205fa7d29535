// A stretch of markers laid down as a whole in the wrong place (it holds together but sits
// between markers it is not linked to) leaves wide intervals at both its ends, and moving one
// marker at a time cannot mend it: every stretch between two of the widest intervals, up to a
// share of the map, is taken out and tried in every slot of the rest, as it is and reversed. The
// move that raises the multipoint likelihood most is kept, and again until none does.
#include <algorithm>
#include <array>

#include "map_moves.h"

namespace {

// The best place found so far for a stretch: markers from .. to-1, into slot `slot` of the
// rest, reversed when way = 1, and what it gains over the map as it is.
struct block_move {
    int from = -1, to = -1, slot = -1, way = 0;
    double gain = 0.0;
};

// Tries the stretch from .. to-1 in every slot of the rest, as it is and reversed; a gain above
// best.gain becomes the best.
void try_block(const working_map& map, int from, int to, block_move& best, const search_settings& s) {
    const int M = static_cast<int>(map.order.size());
    // the rest, with the fraction across the gap composed
    working_map rest = empty_like(map), block = empty_like(map);
    std::vector<double> rest_r, block_r;
    double across = 1.0;
    for (int k = 0; k < M; ++k) {
        if (k >= from && k < to) {
            append_marker(block, map, k);
            block_r.push_back(k == from ? 0.0 : map.fit.r[k]);
            if (k > 0) across *= 1.0 - 2.0 * map.fit.r[k];
            continue;
        }
        if (k > 0 && k == to) across *= 1.0 - 2.0 * map.fit.r[k];
        rest_r.push_back(rest.order.empty() ? 0.0 : k == to && from > 0 ? 0.5 * (1.0 - across) : map.fit.r[k]);
        append_marker(rest, map, k);
    }
    rest.fit = map.fit;
    rest.fit.r = rest_r;
    carry_marker_rates(rest.fit, map.order, rest.order);
    block.fit = map.fit;
    carry_marker_rates(block.fit, map.order, block.order);
    const std::array<std::vector<double>, 2> gain = block_insertion_likelihoods(
        model_input(rest), rest.fit, model_input(block), block_r, marker_rates_of(block.fit), s.end_cm);
    const double own = gain[0][from];
    const int R = static_cast<int>(rest.order.size());
    for (int way = 0; way < 2; ++way)
        for (int j = 0; j <= R; ++j) {
            if (way == 0 && j == from) continue;
            if (gain[way][j] - own > best.gain) best = {from, to, j, way, gain[way][j] - own};
        }
}

// The map with the stretch of `move` in its new slot, seeded from the intervals as they were
// (joint_cm at each joint).
void make_move(working_map& map, const block_move& move, const std::vector<double>& cm, const search_settings& s) {
    const int M = static_cast<int>(map.order.size());
    working_map block = empty_like(map);
    for (int k = move.from; k < move.to; ++k) append_marker(block, map, k);
    std::vector<double> block_cm;
    for (int k = move.from + 1; k < move.to; ++k) block_cm.push_back(cm[k]);
    if (move.way == 1) {
        std::reverse(block.order.begin(), block.order.end());
        for (int p = 0; p < 2; ++p) std::reverse(block.phase[p].begin(), block.phase[p].end());
        std::reverse(block_cm.begin(), block_cm.end());
    }
    working_map laid = empty_like(map);
    std::vector<double> position;
    double at = 0.0;
    int rest_seen = 0;
    auto put_block = [&]() {
        for (std::size_t q = 0; q < block.order.size(); ++q) {
            if (!laid.order.empty()) at += q == 0 ? s.joint_cm : block_cm[q - 1];
            append_marker(laid, block, static_cast<int>(q));
            position.push_back(at);
        }
    };
    for (int k = 0; k < M; ++k) {
        if (k >= move.from && k < move.to) continue;
        if (rest_seen == move.slot) put_block();
        if (!laid.order.empty()) at += k > 0 && k - 1 >= move.from && k - 1 < move.to ? s.joint_cm : std::max(cm[k], 0.0);
        append_marker(laid, map, k);
        position.push_back(at);
        ++rest_seen;
    }
    if (rest_seen == move.slot) put_block();
    lay_down(map, laid, position, s);
}

}  // namespace

void move_blocks(working_map& map, const search_settings& s) {
    const search_settings::block_settings& how = s.blocks;
    for (int round = 0; round < how.rounds; ++round) {
        const int M = static_cast<int>(map.order.size());
        if (M < how.min_markers) return;
        const std::vector<double> cm = interval_cm(map.fit);
        // a stretch starts at a cut: the first marker after a wide interval
        std::vector<int> cut = widest_intervals(cm, wide_width(cm, how.wide), static_cast<std::size_t>(how.max_cuts), 1, M);
        cut.push_back(0);
        cut.push_back(M);
        std::sort(cut.begin(), cut.end());
        block_move best;
        best.gain = how.min_gain;
        for (std::size_t a = 0; a < cut.size(); ++a)
            for (std::size_t b = a + 1; b < cut.size(); ++b) {
                if (cut[b] - cut[a] > M / how.share) continue;   // a larger stretch moves as the rest around it
                try_block(map, cut[a], cut[b], best, s);
            }
        if (best.from < 0) return;
        const working_map kept = map;
        make_move(map, best, cm, s);
        refit(map, false, how.fit_steps, s.move_fit_gain);
        if (map.fit.log10_likelihood < kept.fit.log10_likelihood) {
            map = kept;
            return;
        }
    }
}
