// Configurations and class tables of marker pairs, per combination of parental dosages.
#include "pair_configurations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

configuration_set pair_configurations(const parental_genotype& gi, const parental_genotype& gj) {
    // P1's arrangements come from elements 0 to 3 of both genotypes, and P2's from elements 4 to
    // 7. Each P1 arrangement is paired with each P2 arrangement.
    const parent_phase_list p1 = parent_phases(&gi[0], &gj[0]);
    const parent_phase_list p2 = parent_phases(&gi[4], &gj[4]);

    configuration_set set;
    std::vector<std::array<int, 5>> polynomials;     // distinct polynomials of the set
    std::vector<std::vector<int>> shapes;            // sorted polynomial ids per configuration
    for (int a = 0; a < p1.count; ++a)
        for (int b = 0; b < p2.count; ++b) {
            pair_configuration c{};
            c.p1 = p1.items[a];
            c.p2 = p2.items[b];
            c.classes = class_polynomials(c.p1, c.p2);
            std::fill(std::begin(c.class_of), std::end(c.class_of), static_cast<signed char>(-1));
            c.class_mask = 0;
            std::vector<int> ids;
            for (int k = 0; k < c.classes.count; ++k) {
                const class_polynomial& cp = c.classes.items[k];
                // Each class (x, y) sits at cell 5x + y; for example, x = 2 and y = 3 give cell
                // 13, so bit 13 is set in class_mask.
                const int cell = 5 * cp.x + cp.y;
                c.class_of[cell] = static_cast<signed char>(k);
                c.class_mask |= 1u << cell;
                const std::array<int, 5> m{cp.m[0], cp.m[1], cp.m[2], cp.m[3], cp.m[4]};
                auto found = std::find(polynomials.begin(), polynomials.end(), m);
                // Polynomial ids are numbered in order of first appearance within this set, so
                // equal coefficient lists share an id.
                c.polynomial_id[k] = static_cast<int>(found - polynomials.begin());
                if (found == polynomials.end()) polynomials.push_back(m);
                ids.push_back(c.polynomial_id[k]);
                // At r = 0.5 every term (1 - r)^(4-k) r^k equals 1/16, so the probability is T /
                // (144 * 16) = T / 2304.
                c.null_log[k] = std::log10(null_count(cp) / 2304.0);
                for (int j = 0; j < 5; ++j) c.coefficient[k][j] = cp.m[j];
            }
            std::sort(ids.begin(), ids.end());
            auto same = std::find(shapes.begin(), shapes.end(), ids);
            // Sorting makes the order of the classes irrelevant. shapes gets one entry per
            // configuration, so shape is the index of the first configuration with the same sorted
            // ids, or the configuration's own index when there is none.
            c.shape = static_cast<int>(same - shapes.begin());
            shapes.push_back(ids);
            set.items.push_back(c);
        }
    if (set.items.size() > static_cast<std::size_t>(max_pair_configurations)) {
        std::fprintf(stderr, "pair_configurations: %zu configurations\n", set.items.size());
        std::abort();
    }
    return set;
}

configuration_catalogue build_configuration_catalogue() {
    configuration_catalogue catalogue;
    // There are 625 sets, one for each of the 5^4 combinations of dosages 0 to 4 for both parents
    // at both markers.
    catalogue.sets.resize(625);
    for (int p1_i = 0; p1_i < 5; ++p1_i)
        for (int p2_i = 0; p2_i < 5; ++p2_i)
            for (int p1_j = 0; p1_j < 5; ++p1_j)
                for (int p2_j = 0; p2_j < 5; ++p2_j)
                    catalogue.sets[dosage_combination(p1_i, p2_i, p1_j, p2_j)] = pair_configurations(
                        make_parental_genotype(p1_i, p2_i), make_parental_genotype(p1_j, p2_j));
    return catalogue;
}
