// Pair information within one linkage group, from the pair model in memory: the recombination
// fraction and LOD of the most likely phase of every pair, and for each parent the best
// log-likelihood of each arrangement of the two markers' alleles on its homologues.
#pragma once
#include <cstdint>
#include <vector>

#include "kept_markers.h"

// One pair (i, j). A parent's arrangement of the two markers is told by `both`, the number of
// its homologues that carry the scored allele of both markers (given the two dosages, `both`
// fixes the arrangement up to a renumbering of the homologues).
struct pair_link {
    float r = 0.5f;        // recombination fraction of the most likely phase with r <= 0.5
    float lod = 0.0f;      // its LOD against independence
    // best[p][both]: the largest log10 likelihood (r kept at most 0.5) of the configurations in
    // which parent p (0 = P1, 1 = P2) has that arrangement, the other parent free. Arrangements
    // that the observed classes exclude (often through a scoring error) get the worst
    // admissible value minus 1, so that one wrong score cannot decide a phase alone.
    float best[2][5] = {};
};

struct pair_table {
    int count = 0;
    std::vector<pair_link> links;   // upper triangle, i < j, row by row
    std::vector<char> segregates[2];  // per marker: parent 0 (P1) / 1 (P2) has dosage 1 to 3
};

inline std::size_t pair_index(int count, int i, int j) {
    if (i > j) std::swap(i, j);
    return static_cast<std::size_t>(i) * (2 * static_cast<std::size_t>(count) - i - 1) / 2 + (j - i - 1);
}
inline const pair_link& link_of(const pair_table& t, int i, int j) { return t.links[pair_index(t.count, i, j)]; }

// Every pair of the markers (their scores already cleared of values the parents cannot give;
// genotypes set). Runs in parallel; the result does not depend on the number of threads.
pair_table build_pair_table(const kept_markers& markers);

// The pairs among `members` (markers of `table`), numbered in the order given.
pair_table pair_subtable(const pair_table& table, const std::vector<int>& members);
