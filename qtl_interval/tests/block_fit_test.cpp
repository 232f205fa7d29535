// The fit of a block of response columns against weighted_regression of each column, at every
// position: replayed rotations bit for bit, weighted sums per genotype to 1e-9 in the LOD.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qtl_files.h"
#include "qtl_scan.h"
#include "qtl_test_families.h"
#include "text_files.h"
#include "trait_permutations.h"
#include "weighted_fit_parts.h"
#include "weighted_regression.h"

namespace {

const complete_family& load_complete_family() {
    static const complete_family f = read_complete_family(FIXTURE_DIR);
    return f;
}

const two_group_family& load_two_group_family() {
    static const two_group_family f = read_two_group_family(FIXTURE_DIR);
    return f;
}

// A block of the values as given and `permutations` permutations of them.
response_block make_block(block_fit_method method, const std::vector<double>& values, int permutations,
                          int seed) {
    response_block block;
    block.method = method;
    block.individual_count = static_cast<int>(values.size());
    block.values = values;
    const std::vector<double> permuted = make_trait_permutations(values, permutations, seed);
    block.values.insert(block.values.end(), permuted.begin(), permuted.end());
    block.count = permutations + 1;
    double total = 0.0;
    int present = 0;
    for (double v : values)
        if (!is_missing_trait(v)) total += v, ++present;
    block.centre = present ? total / present : 0.0;
    prepare_response_block(block);
    return block;
}

// Replayed rotations on complete values: every position settled by the replay itself, each
// result bit for bit weighted_regression's (the same operations in the same order).
TEST(replayed_rotations, equal_the_plain_fit_bit_for_bit_at_every_position) {
    const complete_family& f = load_complete_family();
    const genotype_grid& grid = f.model.grid;
    const int ni = grid.individual_count;
    const response_block block = make_block(block_fit_method::replayed_rotations, f.t1, 3, 4711);
    ASSERT_TRUE(block.replayable);
    block_fit_workspace work;
    regression_workspace plain_work;
    std::vector<block_fit> fits(block.count);
    for (int p = 0; p <= grid.last_position; ++p) {
        const int settled =
            fit_by_replayed_rotations(grid.at(0, p), grid.individual_stride(), f.model.tables, block, work, fits.data());
        ASSERT_EQ(settled, block.count) << "position " << p;
        for (int j = 0; j < block.count; ++j) {
            const regression_fit plain = weighted_regression(ni, grid.at(0, p), grid.individual_stride(),
                                                             &block.values[j * ni], f.model.tables, plain_work);
            EXPECT_EQ(fits[j].log_likelihood, plain.log_likelihood) << "position " << p << ", column " << j;
            EXPECT_EQ(fits[j].lod, plain.lod) << "position " << p << ", column " << j;
        }
    }
}

std::vector<double> without_missing(std::vector<double> v) {
    for (double& x : v)
        if (is_missing_trait(x)) x = 10.0;
    return v;
}

struct fit_case {
    const char* name;
    std::vector<double> values;
    // Values with the same fit, held at a scale where the plain fit keeps its digits (empty:
    // the values themselves).
    std::vector<double> reference{};
};

std::vector<fit_case> fit_cases() {
    const two_group_family& f = load_two_group_family();
    std::vector<fit_case> cases;
    cases.push_back({"T1 with its missing values", f.t1});
    cases.push_back({"T1 complete (one factorisation for the block)", without_missing(f.t1)});
    cases.push_back({"T2", f.t2});
    // A large mean and a small spread: 2^20 + 2^-10 x, exact for x on a grid of 2^-16, has the
    // fit of x, which the plain fit computes without losing digits to the mean.
    std::vector<double> grid_values = without_missing(f.t1), offset;
    for (double& x : grid_values) {
        x = std::round(x * 65536.0) / 65536.0;
        offset.push_back(1048576.0 + x / 1024.0);
    }
    cases.push_back({"T1 at 2^20 with a spread of 2^-10", offset, grid_values});
    std::vector<double> outlier = f.t1;
    outlier[5] = 400.0;   // far beyond every fitted mean: sums in the log domain
    cases.push_back({"T1 with an outlier", outlier});
    std::vector<double> few(f.t1.size(), missing_trait_value);
    for (int i = 0; i < 7; ++i) few[i] = i;
    cases.push_back({"seven values (too few)", few});
    cases.push_back({"no variation", std::vector<double>(f.t1.size(), 3.25)});
    std::vector<double> huge = without_missing(f.t1);
    for (double& v : huge) v *= 1e120;
    cases.push_back({"values near overflow", huge});
    return cases;
}

// At every position of both groups, each column of a block (the values as given and five
// permutations) against weighted_regression of that column: the sums per genotype to 1e-9,
// replayed rotations bit for bit (where the replay does not apply, the plain fit itself).
TEST(response_block_fit, agrees_with_the_plain_fit_at_every_position) {
    const two_group_family& f = load_two_group_family();
    const int ni = static_cast<int>(f.t1.size());
    for (const fit_case& c : fit_cases()) {
        const response_block sums = make_block(block_fit_method::genotype_sums, c.values, 5, 77);
        const response_block replayed = make_block(block_fit_method::replayed_rotations, c.values, 5, 77);
        std::vector<double> reference = c.reference.empty() ? c.values : c.reference;
        const std::vector<double> reference_permuted = make_trait_permutations(reference, 5, 77);
        reference.insert(reference.end(), reference_permuted.begin(), reference_permuted.end());

        block_fit_workspace work;
        regression_workspace plain_work;
        std::vector<block_fit> fits(sums.count), exact(replayed.count);
        for (const genotype_model& model : f.group) {
            const genotype_grid& grid = model.grid;
            for (int p = 0; p <= grid.last_position; ++p) {
                fit_response_block(grid.at(0, p), grid.individual_stride(), model.tables, sums, work, fits.data());
                fit_response_block(grid.at(0, p), grid.individual_stride(), model.tables, replayed, work,
                                   exact.data());
                for (int j = 0; j < sums.count; ++j) {
                    const regression_fit own = weighted_regression(ni, grid.at(0, p), grid.individual_stride(),
                                                                   &replayed.values[j * ni], model.tables, plain_work);
                    EXPECT_EQ(exact[j].log_likelihood, own.log_likelihood) << c.name << ", position " << p;
                    EXPECT_EQ(exact[j].lod, own.lod) << c.name << ", position " << p;

                    const regression_fit plain = weighted_regression(ni, grid.at(0, p), grid.individual_stride(),
                                                                     &reference[j * ni], model.tables, plain_work);
                    // (rescaled values have another log-likelihood: only their LODs compare)
                    if (c.reference.empty()) {
                        if (std::isinf(plain.log_likelihood))
                            EXPECT_EQ(fits[j].log_likelihood, plain.log_likelihood) << c.name;
                        else
                            EXPECT_NEAR(fits[j].log_likelihood, plain.log_likelihood,
                                        1e-9 * std::max(1.0, std::fabs(plain.log_likelihood)))
                                << c.name << ", position " << p << ", column " << j;
                    }
                    EXPECT_NEAR(fits[j].lod, plain.lod, 1e-9) << c.name << ", position " << p << ", column " << j;
                }
            }
        }
    }
}

// A block wider than the 32 columns taken side by side (three groups of them, the last short),
// most columns with missing values (more than eight in a group, so several side-by-side
// factorisations), against weighted_regression of each column.
TEST(genotype_sums, blocks_of_many_columns_agree_with_the_plain_fit) {
    const two_group_family& f = load_two_group_family();
    const int ni = static_cast<int>(f.t1.size());
    const response_block block = make_block(block_fit_method::genotype_sums, f.t1, 69, 5);
    ASSERT_EQ(block.count, 70);
    block_fit_workspace work;
    regression_workspace plain_work;
    std::vector<block_fit> fits(block.count);
    for (const genotype_model& model : f.group)
        for (int p = 0; p <= model.grid.last_position; p += 7) {
            const genotype_grid& grid = model.grid;
            EXPECT_EQ(fit_by_genotype_sums(grid.at(0, p), grid.individual_stride(), model.tables, block, work,
                                           fits.data()),
                      block.count);
            for (int j = 0; j < block.count; ++j) {
                const regression_fit plain = weighted_regression(ni, grid.at(0, p), grid.individual_stride(),
                                                                 &block.values[j * ni], model.tables, plain_work);
                EXPECT_NEAR(fits[j].lod, plain.lod, 1e-9) << "position " << p << ", column " << j;
            }
        }
}

// The sums settle complete and missing-value blocks themselves (else the comparison above would
// only compare the plain fit with itself).
TEST(genotype_sums, settle_ordinary_blocks_themselves) {
    const two_group_family& f = load_two_group_family();
    const genotype_grid& grid = f.group[1].grid;
    for (const std::vector<double>& values : {f.t1, without_missing(f.t2)}) {
        const response_block block = make_block(block_fit_method::genotype_sums, values, 5, 3);
        block_fit_workspace work;
        std::vector<block_fit> fits(block.count);
        for (int p = 0; p <= grid.last_position; p += 10)
            EXPECT_EQ(fit_by_genotype_sums(grid.at(0, p), grid.individual_stride(), f.group[1].tables, block, work,
                                           fits.data()),
                      block.count)
                << "position " << p;
    }
}

// The columns of several traits in one block, each centred on its trait's mean, complete columns
// beside columns with missing values: every column bit for bit as in a block of its own trait.
TEST(genotype_sums, columns_of_several_traits_equal_their_own_blocks) {
    const two_group_family& f = load_two_group_family();
    const int ni = static_cast<int>(f.t1.size());
    std::vector<response_block> own;
    response_block mixed;
    mixed.method = block_fit_method::genotype_sums;
    mixed.individual_count = ni;
    for (const std::vector<double>& values : {f.t1, without_missing(f.t2), f.t2}) {
        own.push_back(make_block(block_fit_method::genotype_sums, values, 4, 12));
        mixed.values.insert(mixed.values.end(), own.back().values.begin(), own.back().values.end());
        mixed.centres.insert(mixed.centres.end(), own.back().count, own.back().centre);
        mixed.count += own.back().count;
    }
    ASSERT_FALSE(own[1].any_missing);
    prepare_response_block(mixed);
    block_fit_workspace work, own_work;
    std::vector<block_fit> fits(mixed.count), own_fits;
    for (const genotype_model& model : f.group)
        for (int p = 0; p <= model.grid.last_position; ++p) {
            fit_response_block(model.grid.at(0, p), model.grid.individual_stride(), model.tables, mixed, work,
                               fits.data());
            int c = 0;
            for (const response_block& block : own) {
                own_fits.assign(block.count, block_fit{});
                fit_response_block(model.grid.at(0, p), model.grid.individual_stride(), model.tables, block, own_work,
                                   own_fits.data());
                for (int j = 0; j < block.count; ++j, ++c) {
                    EXPECT_EQ(fits[c].log_likelihood, own_fits[j].log_likelihood) << "position " << p << ", column " << c;
                    EXPECT_EQ(fits[c].lod, own_fits[j].lod) << "position " << p << ", column " << c;
                }
            }
        }
}

// The screen against the exact sums at every position: the log-likelihood within 1e-3 (what
// callers rely on when they refit only the positions near the best), for values with missing
// ones, complete ones, and values far from zero on a large scale.
TEST(screened_sums, within_a_thousandth_of_the_exact_sums_at_every_position) {
    const two_group_family& f = load_two_group_family();
    std::vector<double> far = without_missing(f.t2);
    for (double& v : far) v = 5000.0 + 300.0 * v;
    for (const std::vector<double>& values : {f.t1, without_missing(f.t2), far}) {
        const response_block exact = make_block(block_fit_method::genotype_sums, values, 40, 8);
        const response_block screened = make_block(block_fit_method::screened_sums, values, 40, 8);
        block_fit_workspace work;
        std::vector<block_fit> want(exact.count), got(exact.count);
        double worst = 0.0;
        for (const genotype_model& model : f.group)
            for (int p = 0; p <= model.grid.last_position; ++p) {
                const genotype_grid& grid = model.grid;
                fit_response_block(grid.at(0, p), grid.individual_stride(), model.tables, exact, work, want.data());
                fit_response_block(grid.at(0, p), grid.individual_stride(), model.tables, screened, work, got.data());
                for (int j = 0; j < exact.count; ++j)
                    worst = std::max(worst, std::fabs(got[j].log_likelihood - want[j].log_likelihood));
            }
        EXPECT_LT(worst, 1e-3);
        EXPECT_GT(worst, 0.0);   // (the screen did run in single precision)
    }
}

TEST(response_block, checks_and_centred_values) {
    response_block block;
    block.method = block_fit_method::genotype_sums;
    block.individual_count = 3;
    block.count = 2;
    block.values = {1.0, 2.0, 6.0, 6.0, -99.0, 1.0};   // column 1 misses individual 2
    block.centre = 3.0;
    prepare_response_block(block);
    EXPECT_TRUE(block.any_missing);
    EXPECT_FALSE(block.replayable);
    std::vector<double> centred{-2.0, 3.0, -1.0, 0.0, 3.0, -2.0}, present{1.0, 1.0, 1.0, 0.0, 1.0, 1.0};
    centred.resize(centred.size() + response_block_padding, 0.0);   // the zeros the sums may read
    present.resize(present.size() + response_block_padding, 0.0);
    EXPECT_EQ(block.centred, centred);
    EXPECT_EQ(block.present, present);

    struct replay_case {
        double value;
        bool replayable;
    };
    for (const replay_case c : {replay_case{1e100, true}, {-1e100, true}, {1.5e100, false}, {NAN, false}}) {
        block.values = {1.0, 2.0, c.value, 6.0, 6.0, 1.0};
        prepare_response_block(block);
        EXPECT_FALSE(block.any_missing);
        EXPECT_EQ(block.replayable, c.replayable) << c.value;
    }
}

}  // namespace
