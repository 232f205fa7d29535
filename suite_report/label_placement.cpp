// Labels spread apart: neighbours that would overlap are merged into blocks centred on the mean of
// their wanted places, until no blocks overlap; the blocks are then kept inside the room.
#include "label_placement.h"

#include <algorithm>
#include <numeric>

namespace {

struct label_block {
    double sum = 0.0;   // sum of the wanted places, each made relative to its rank in the block
    int count = 0;
    double start = 0.0;  // place of the block's first label
};

}  // namespace

std::vector<double> spread_labels(std::span<const double> wanted, double gap, double lo, double hi) {
    const std::size_t n = wanted.size();
    std::vector<double> placed(n);
    if (n == 0) return placed;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return wanted[a] < wanted[b]; });

    // Label k of a block starting at s stands at s + k gap; the block's best start is the mean of
    // (wanted - k gap) over its labels, which keeps the squared shifts smallest.
    std::vector<label_block> blocks;
    for (std::size_t rank = 0; rank < n; ++rank) {
        label_block b{wanted[order[rank]], 1, wanted[order[rank]]};
        while (!blocks.empty()) {
            label_block& a = blocks.back();
            if (a.start + a.count * gap <= b.start) break;
            // merging: b's labels shift by a.count ranks inside the joined block
            a.sum += b.sum - static_cast<double>(a.count) * gap * b.count;
            a.count += b.count;
            a.start = a.sum / a.count;
            b = a;
            blocks.pop_back();
        }
        blocks.push_back(b);
    }
    std::size_t rank = 0;
    for (const label_block& b : blocks)
        for (int k = 0; k < b.count; ++k) placed[order[rank++]] = b.start + k * gap;

    // Inside the room: push up from hi, then down from lo (lo wins when the room is too small).
    double limit = hi;
    for (std::size_t r = n; r-- > 0;) {
        placed[order[r]] = std::min(placed[order[r]], limit);
        limit = placed[order[r]] - gap;
    }
    limit = lo;
    for (std::size_t r = 0; r < n; ++r) {
        placed[order[r]] = std::max(placed[order[r]], limit);
        limit = placed[order[r]] + gap;
    }
    return placed;
}
