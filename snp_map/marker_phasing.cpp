// Pairwise phasing along the map and canonical numbering of homologues.
#include "marker_phasing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Only the last 20 informative markers already phased vote on a new phase: with 30 of them, the
// votes come from positions 10 to 29 of `informative`.
constexpr int phasing_window = 20;   // earlier informative markers that vote on a phase

// Homologues h and h' are told apart by some marker other than `skip` whose codes differ there.
bool told_apart(const std::vector<homologue_codes>& phase, int skip, int end, int h, int h2) {
    // Only the first `end` markers are read, so a caller can leave out later markers without
    // copying the list.
    for (int k = 0; k < end; ++k)
        if (k != skip && phase[k][h] != phase[k][h2]) return true;
    return false;
}

// Classes of homologues that no marker but `skip` (among the first `end`) tells apart.
std::array<int, 4> homologue_classes(const std::vector<homologue_codes>& phase, int skip, int end) {
    std::array<int, 4> cls{0, 1, 2, 3};
    // Each homologue takes the class of the lowest-numbered earlier homologue it cannot be told
    // apart from, else keeps its own number; with no markers read, all four fall into class 0.
    for (int h = 1; h < 4; ++h)
        for (int h2 = 0; h2 < h; ++h2)
            if (!told_apart(phase, skip, end, h, h2)) {
                cls[h] = cls[h2];
                break;
            }
    return cls;
}

bool same_signature(const std::array<int, 4>& cls, const homologue_codes& a, const homologue_codes& b) {
    // Counts the 2s of each candidate per class: with cls {0,0,2,3}, {2,1,1,1} and {1,2,1,1} both
    // put one 2 in class 0, so they match.
    int ca[4] = {}, cb[4] = {};
    for (int h = 0; h < 4; ++h) {
        if (a[h] == 2) ++ca[cls[h]];
        if (b[h] == 2) ++cb[cls[h]];
    }
    return std::equal(ca, ca + 4, cb);
}

}  // namespace

std::vector<homologue_codes> phase_candidates(int dosage) {
    std::vector<homologue_codes> out;
    for (int mask = 0; mask < 16; ++mask) {
        // Keeps only the masks with `dosage` set bits: dosage 2 gives six candidates, and a dosage
        // outside 0 to 4 gives none.
        if (__builtin_popcount(static_cast<unsigned>(mask)) != dosage) continue;
        homologue_codes c{};
        for (int h = 0; h < 4; ++h) c[h] = (mask >> h) & 1 ? 2 : 1;
        out.push_back(c);
    }
    // 2s on the lowest-numbered homologues first: compare the codes from homologue 1 on, 2 before 1
    std::sort(out.begin(), out.end(), [](const homologue_codes& a, const homologue_codes& b) {
        for (int h = 0; h < 4; ++h)
            if (a[h] != b[h]) return a[h] > b[h];
        return false;
    });
    return out;
}

bool same_phase_up_to_renumbering(const std::vector<homologue_codes>& phase, int m, const homologue_codes& a,
                                  const homologue_codes& b) {
    // Classes come from every marker but m itself, so m's own codes cannot keep its two candidates
    // apart.
    return same_signature(homologue_classes(phase, m, static_cast<int>(phase.size())), a, b);
}

void pairwise_phasing(const pair_table& table, const std::vector<int>& order, const std::vector<int>& dosage, int p,
                      std::vector<homologue_codes>& phase, std::vector<double>& lod) {
    const int n = static_cast<int>(order.size());
    // Markers that do not segregate in this parent keep codes 1111 and an infinite margin.
    phase.assign(static_cast<std::size_t>(n), homologue_codes{1, 1, 1, 1});
    lod.assign(static_cast<std::size_t>(n), std::numeric_limits<double>::infinity());
    std::vector<int> informative;   // positions in order already phased that segregate in this parent
    std::vector<homologue_codes> done;   // their codes, for the homologue classes
    for (int k = 0; k < n; ++k) {
        const int d = dosage[order[k]];
        const std::vector<homologue_codes> cands = phase_candidates(d);
        // Dosage 0 or 4 has a single candidate; such markers never join `informative` and never
        // vote.
        if (d == 0 || d == 4) {
            phase[k] = cands.front();
            continue;
        }
        // For the first informative marker every homologue is in one class, so all candidates
        // match, `second` stays minus infinity and the margin is infinite.
        const std::array<int, 4> cls = homologue_classes(done, -1, static_cast<int>(done.size()));
        std::vector<double> score(cands.size(), 0.0);
        const int first = std::max(0, static_cast<int>(informative.size()) - phasing_window);
        for (std::size_t c = 0; c < cands.size(); ++c)
            for (int e = first; e < static_cast<int>(informative.size()); ++e) {
                const int q = informative[e];
                const pair_link& l = link_of(table, order[q], order[k]);
                score[c] += l.best[p][homologues_carrying_both(phase[q].data(), cands[c].data())];
            }
        std::size_t best = 0;
        for (std::size_t c = 1; c < cands.size(); ++c)
            if (score[c] > score[best] + 1e-9) best = c;
        double second = -std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < cands.size(); ++c)
            if (!same_signature(cls, cands[c], cands[best])) second = std::max(second, score[c]);
        phase[k] = cands[best];
        lod[k] = score[best] - second;
        informative.push_back(k);
        done.push_back(cands[best]);
    }
}

void canonical_homologues(std::vector<homologue_codes>& phase) {
    std::array<int, 4> h{0, 1, 2, 3};
    // A stable sort keeps homologues with identical codes along the whole map in their old order.
    std::stable_sort(h.begin(), h.end(), [&](int a, int b) {
        for (const homologue_codes& c : phase)
            if (c[a] != c[b]) return c[a] > c[b];
        return false;
    });
    for (homologue_codes& c : phase) {
        const homologue_codes old = c;
        // Each marker's codes are permuted by the same order, so every marker's phase stays
        // consistent with every other's.
        for (int k = 0; k < 4; ++k) c[k] = old[h[k]];
    }
}
