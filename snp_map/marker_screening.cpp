// Screening of a group's markers before ordering: segregation test, information, duplicates.
#include "marker_screening.h"

#include <algorithm>
#include <unordered_map>

#include "marker_segregation.h"

// Any status outside the enum gives "?".
const char* status_reason(int status) {
    switch (status) {
    case status_mapped: return "mapped";
    case status_distorted: return "distorted segregation";
    case status_no_information: return "too little linkage information";
    case status_identical: return "identical to marker";
    case status_phase_undecided: return "phase undecided";
    case status_fits_badly: return "fits badly";
    case status_group_too_small: return "group too small";
    case status_unlinked: return "not linked to its group";
    case status_weak_end: return "weakly attached at the end";
    default: return "?";
    }
}

bool possible_dosage(int score, int p1, int p2) {
    // Without double reduction a parent of dosage p passes on at least max(0, p-2) and at most
    // min(2, p) alleles: for dosages 3 and 1, a score must lie between 1 and 3.
    const int low = std::max(0, p1 - 2) + std::max(0, p2 - 2);
    const int high = std::min(2, p1) + std::min(2, p2);
    return score >= low && score <= high;
}

group_screen screen_group(const marker_scores& data, const std::vector<int>& members, double min_segregation_p) {
    group_screen g;
    g.members = members;
    const std::size_t n = static_cast<std::size_t>(data.individual_count);
    // Every member starts as mapped, and each later check overrides that status and skips the
    // remaining checks.
    g.status.assign(members.size(), status_mapped);
    g.same_as.assign(members.size(), -1);
    g.segregation_p.assign(members.size(), -1.0);
    std::unordered_map<std::string, int> first_with;   // scores and parental dosages -> file number
    std::vector<int> scored;
    for (std::size_t k = 0; k < members.size(); ++k) {
        const int m = members[k];
        const int p1 = data.p1_dosage[m], p2 = data.p2_dosage[m];
        const int* s = &data.scores[static_cast<std::size_t>(m) * n];
        scored.clear();
        for (std::size_t i = 0; i < n; ++i)
            if (s[i] != missing_dosage && possible_dosage(s[i], p1, p2)) scored.push_back(s[i]);
        const bool segregates = (p1 >= 1 && p1 <= 3) || (p2 >= 1 && p2 <= 3);
        // A marker with 100 individuals and 49 possible scores fails here, since 98 is less than
        // 100.
        if (!segregates || 2 * scored.size() < n) {
            g.status[k] = status_no_information;
            continue;
        }
        const segregation_result test = test_marker_segregation(static_cast<int>(scored.size()), scored.data(), p1, p2);
        g.segregation_p[k] = test.probability;
        // A negative probability never marks a marker as distorted.
        if (test.probability >= 0 && test.probability < min_segregation_p) {
            g.status[k] = status_distorted;
            continue;
        }
        std::string key;
        key.reserve(n + 2);
        key += static_cast<char>('0' + p1);
        key += static_cast<char>('0' + p2);
        // The key holds the raw scores, missing and impossible ones included, so copies must match
        // everywhere, and the two parental dosages lead the key.
        for (std::size_t i = 0; i < n; ++i) key += static_cast<char>('0' + s[i]);
        // The first member in file order with a given key becomes the representative; later ones
        // point to its file number.
        const auto [it, inserted] = first_with.emplace(std::move(key), m);
        if (!inserted) {
            g.status[k] = status_identical;
            g.same_as[k] = it->second;
            continue;
        }
        g.representatives.push_back(m);
    }
    return g;
}

kept_markers pair_model_markers(const marker_scores& data, const std::vector<int>& file_numbers) {
    kept_markers k = copy_kept_markers(data, file_numbers);
    const std::size_t n = static_cast<std::size_t>(k.individual_count);
    for (int m = 0; m < k.count; ++m) {
        for (std::size_t i = 0; i < n; ++i) {
            std::uint8_t& c = k.cell[static_cast<std::size_t>(m) * n + i];
            // Impossible scores become missing here, because the pair model has no scoring-error
            // class that could explain them.
            if (c != missing_cell && !possible_dosage(c, k.p1_dosage[m], k.p2_dosage[m])) c = missing_cell;
        }
        k.genotype[m] = make_parental_genotype(k.p1_dosage[m], k.p2_dosage[m]);
    }
    return k;
}
