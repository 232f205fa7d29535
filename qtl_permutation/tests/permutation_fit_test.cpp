// The maxima of the permutation scan against the plain scan of each permuted vector (the block
// fit it uses is checked against the plain fit position by position in qtl_interval's tests).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "permutation_scan.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "qtl_test_families.h"
#include "text_files.h"
#include "trait_permutations.h"
#include "weighted_regression.h"

namespace {

using family = complete_family;

const family& load_family() {
    static const family f = read_complete_family(FIXTURE_DIR);
    return f;
}

// Each permutation gets the maximum of the plain scan: on the folded-once path (complete
// trait), on the plain path (missing values move with the permutation, or values too large for
// the reuse), and where the fast fit leaves an unusual fit to the plain one (no variation).
TEST(permutation_maxima, equal_the_plain_scan_of_each_permutation) {
    const family& f = load_family();
    const int ni = f.model.grid.individual_count;
    std::vector<double> with_missing = f.t1, constant(ni, 10.0), huge = f.t1;
    for (int i = 0; i < ni; i += 9) with_missing[i] = -99.0;
    for (double& v : huge) v *= 1e120;
    struct trait_case {
        const char* what;
        const std::vector<double>* values;
        int permutations;
    };
    const trait_case cases[] = {{"complete", &f.t1, 60},   // more than one group of permutations
                                {"missing values", &with_missing, 8},
                                {"no variation", &constant, 3},
                                {"values near overflow", &huge, 3}};
    for (const trait_case& c : cases) {
        const std::vector<double> permuted = make_trait_permutations(*c.values, c.permutations, 99);
        std::vector<double> maxima(c.permutations);
        out_file sink;   // no file behind it: the few progress records stay pending in memory
        permutation_maxima(f.model.grid, f.model.tables, permuted.data(), c.permutations, &sink, maxima.data());
        EXPECT_EQ(sink.pending.substr(0, 27), " permutation            1\r\n");
        regression_workspace work;
        for (int j = 0; j < c.permutations; ++j)
            EXPECT_EQ(maxima[j], max_lod_over_positions(f.model.grid, f.model.tables, permuted.data() + j * ni, work))
                << c.what << ", permutation " << j + 1;
    }
}

}  // namespace
