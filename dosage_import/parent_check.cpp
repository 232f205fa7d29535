// Parental dosages against the offspring: impossible scores, segregation, the best-fitting pair.
#include "parent_check.h"

#include <cmath>
#include <cstddef>

#include "segregation_test.h"

namespace {

// Copies one marker's row out of the marker-major dosages. For example, with 3 offspring, marker 2
// reads entries 6 to 8.
std::vector<int> column_of(const imported_markers& m, int marker) {
    const std::size_t n = m.offspring.size();
    std::vector<int> column(n);
    for (std::size_t i = 0; i < n; ++i) column[i] = m.dosages[static_cast<std::size_t>(marker) * n + i];
    return column;
}

// A score outside 0 to 4 other than 9 counts as impossible before can is indexed, so can is never
// read out of range.
int count_impossible(const int* scores, int n, int p1, int p2) {
    bool can[5];
    possible_dosages(p1, p2, can);
    int impossible = 0;
    for (int i = 0; i < n; ++i)
        if (scores[i] != missing_call) impossible += scores[i] < 0 || scores[i] > 4 || !can[scores[i]];
    return impossible;
}

}  // namespace

// A dosage is possible when its frequency at double-reduction rate 0 is above zero.
void possible_dosages(int p1, int p2, bool can[5]) {
    const expected_classes e = expected_distribution(p1, p2, 0.0);
    for (int d = 0; d < 5; ++d) can[d] = false;
    for (int c = 0; c < e.count; ++c) can[e.dosage[c]] = e.frequency[c] > 0.0;
}

// Entry k stands for the rate rate_step * k. The error share keeps an absent class finite: a
// frequency of 0 gives log10(0.02 / 5) = log10(0.004), about -2.4, and a frequency of 1 gives
// log10(0.984), about -0.007.
pair_class_table make_pair_class_table() {
    pair_class_table t{};
    for (int a = 0; a <= 4; ++a)
        for (int b = 0; b <= 4; ++b)
            for (int k = 0; k <= rate_count; ++k) {
                const expected_classes e = expected_distribution(a, b, rate_step * k);
                double f[5] = {};
                for (int c = 0; c < e.count; ++c) f[e.dosage[c]] = e.frequency[c];
                for (int d = 0; d < 5; ++d)
                    t.log_share[a][b][k][d] = std::log10((1.0 - score_error_share) * f[d] + score_error_share / 5.0);
            }
    return t;
}

// Sums count times log share over the five dosages at each rate and returns the largest sum.
// Missing scores are not in count. Starting from -HUGE_VAL lets the first rate always set the
// result.
double pair_log_likelihood(const pair_class_table& table, const double count[5], int a, int b) {
    double best = -HUGE_VAL;
    for (int k = 0; k <= rate_count; ++k) {
        double sum = 0.0;
        for (int d = 0; d < 5; ++d) sum += count[d] * table.log_share[a][b][k][d];
        if (sum > best) best = sum;
    }
    return best;
}

// A marker whose parents fail testable_parents, or a file with no offspring, leaves checked false
// and the fit at its defaults. With no scored offspring, the best pair is the called pair and
// lod_better stays 0.
std::vector<parent_fit> check_parents(const imported_markers& m) {
    std::vector<parent_fit> fits(static_cast<std::size_t>(m.marker_count));
    const int n = static_cast<int>(m.offspring.size());
    const pair_class_table table = make_pair_class_table();
    for (int k = 0; k < m.marker_count; ++k) {
        parent_fit& f = fits[static_cast<std::size_t>(k)];
        int p1 = m.p1[k], p2 = m.p2[k];
        f.name = m.names[k];
        f.p1 = p1, f.p2 = p2;
        if (!testable_parents(p1, p2) || n == 0) continue;
        std::vector<int> column = column_of(m, k);
        f.checked = true;
        f.impossible = count_impossible(column.data(), n, p1, p2);
        const observed_classes observed = tabulate_observed(column.data(), n);
        f.scored = observed.scored_count;
        if (f.scored == 0) {
            f.best_p1 = p1, f.best_p2 = p2;
            continue;
        }
        // the segregation test as dosage_segregation runs it: on the allele of the lower dosages
        std::vector<int> low = column;
        int l1 = p1, l2 = p2;
        // Only the copy in low is recoded; column keeps the original scores for the likelihood
        // below.
        recode_to_low_allele(l1, l2, low.data(), n);
        const segregation_result s = segregation_search(tabulate_observed(low.data(), n), l1, l2);
        f.status = s.status;
        f.p = s.p;
        // every pair; on equal likelihood the pair nearest the called one (a and b swapped give
        // the same offspring)
        const double called = pair_log_likelihood(table, observed.count, p1, p2);
        double best = called;
        int best_distance = 0;
        f.best_p1 = p1, f.best_p2 = p2;
        // All 25 pairs are tried. Likelihoods within 1e-9 of each other count as a tie, and a tie
        // goes to the smaller distance from the called pair. Since best starts at the called pair
        // with distance 0, a tie never replaces it, so lod_better is never negative.
        for (int a = 0; a <= 4; ++a)
            for (int b = 0; b <= 4; ++b) {
                const double lik = pair_log_likelihood(table, observed.count, a, b);
                const int distance = std::abs(a - p1) + std::abs(b - p2);
                if (lik > best + 1e-9 || (lik > best - 1e-9 && distance < best_distance)) {
                    best = lik;
                    best_distance = distance;
                    f.best_p1 = a, f.best_p2 = b;
                }
            }
        f.lod_better = best - called;
    }
    return fits;
}

// fits must come from check_parents on this same m, because both are indexed by marker. Only
// checked markers with lod_better of at least 3 are changed.
int fix_parents(imported_markers& m, const std::vector<parent_fit>& fits) {
    int fixed = 0;
    for (int k = 0; k < m.marker_count; ++k) {
        const parent_fit& f = fits[static_cast<std::size_t>(k)];
        if (!f.checked || f.lod_better < better_pair_lod) continue;
        m.p1[k] = f.best_p1;
        m.p2[k] = f.best_p2;
        ++fixed;
    }
    return fixed;
}

// Compacts in place: each kept marker moves forward to index kept, and the vectors shrink at the
// end. A marker whose parents are not testable passes unchanged. For example, with 100 scored
// offspring and 3 impossible scores, a max_share of 0.05 sets the 3 to missing (3 is not above 5),
// while 0.02 drops the marker (3 is above 2). After a drop, marker indices shift, so fits made
// earlier no longer line up with m.
void limit_impossible_scores(imported_markers& m, double max_share) {
    const std::size_t n = m.offspring.size();
    int kept = 0;
    for (int k = 0; k < m.marker_count; ++k) {
        signed char* d = m.dosages.data() + static_cast<std::size_t>(k) * n;
        bool drop = false;
        if (testable_parents(m.p1[k], m.p2[k])) {
            bool can[5];
            possible_dosages(m.p1[k], m.p2[k], can);
            long scored = 0, impossible = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (d[i] == missing_call) continue;
                ++scored;
                // Indexes can directly, relying on stored dosages being 0 to 4 or 9.
                impossible += !can[d[i]];
            }
            // compared as counts, as --max-missing is
            drop = impossible > 0 && static_cast<double>(impossible) > max_share * static_cast<double>(scored) + 1e-9;
            if (!drop && impossible > 0) {
                for (std::size_t i = 0; i < n; ++i)
                    if (d[i] != missing_call && !can[d[i]]) d[i] = missing_call;
                m.counts.impossible_set_missing += impossible;
            }
        }
        if (drop) {
            ++m.counts.too_many_impossible;
            continue;
        }
        if (kept != k) {
            m.names[kept] = m.names[k];
            m.lines[kept] = m.lines[k];
            m.p1[kept] = m.p1[k];
            m.p2[kept] = m.p2[k];
            // d points at row k, and k is never below kept, so this copy never overwrites a row
            // that has not been read yet.
            for (std::size_t i = 0; i < n; ++i) m.dosages[static_cast<std::size_t>(kept) * n + i] = d[i];
        }
        ++kept;
    }
    m.marker_count = kept;
    m.names.resize(kept);
    m.lines.resize(kept);
    m.p1.resize(kept);
    m.p2.resize(kept);
    m.dosages.resize(static_cast<std::size_t>(kept) * n);
}
