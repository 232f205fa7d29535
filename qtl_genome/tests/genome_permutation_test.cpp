// The genome-wide maxima against a plain scan of each group, over groups, over thread counts,
// for several traits at once against each trait alone, and for a range of the permutations
// against the whole run (the block fit they use is checked against the plain fit position by
// position in qtl_interval's tests).
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "genome_permutations.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "qtl_test_families.h"
#include "text_files.h"
#include "trait_permutations.h"
#include "weighted_regression.h"

namespace {

using family = two_group_family;

const family& load_family() {
    static const family f = read_two_group_family(FIXTURE_DIR);
    return f;
}

// The scan of one group for permuted vectors (permutation_count x ni), position by position with
// the plain fit: each vector's LOD at the first position with the strictly highest log-likelihood.
std::vector<double> plain_scan_maxima(const genotype_grid& grid, const qtl_genotype_tables& tables,
                                      const std::vector<double>& permuted, int permutation_count) {
    const int ni = grid.individual_count;
    regression_workspace work;
    std::vector<double> maxima(permutation_count);
    for (int j = 0; j < permutation_count; ++j) {
        regression_fit best;
        for (int p = 0; p <= grid.last_position; ++p) {
            const regression_fit fit =
                weighted_regression(ni, grid.at(0, p), grid.individual_stride(), &permuted[j * ni], tables, work);
            if (p == 0 || fit.log_likelihood > best.log_likelihood) best = fit;
        }
        maxima[j] = best.lod;
    }
    return maxima;
}

// With one group the genome-wide maxima are those of a plain scan of the group (same seed, same
// stream of permutations); with two groups each permutation's maximum is the larger
// of the two groups' maxima, which are those of each group scanned alone.
TEST(genome_permutation_maxima, agree_with_the_group_scans) {
    const family& f = load_family();
    const qtl_genotype_tables& tables = f.group[0].tables;
    const int np = 30;
    for (const std::vector<double>* values : {&f.t1, &f.t2}) {
        std::vector<double> single[2];
        for (int k = 0; k < 2; ++k) {
            single[k].resize(np);
            genome_permutation_maxima({&f.group[k].grid}, tables, {*values}, 0, np, 2024, nullptr,
                                      single[k].data(), nullptr);
            const std::vector<double> permuted = make_trait_permutations(*values, np, 2024);
            const std::vector<double> reference = plain_scan_maxima(f.group[k].grid, tables, permuted, np);
            for (int j = 0; j < np; ++j) EXPECT_NEAR(single[k][j], reference[j], 1e-9) << "group " << k << ", " << j;
        }
        std::vector<double> genome(np), by_group(2 * np);
        genome_permutation_maxima({&f.group[0].grid, &f.group[1].grid}, tables, {*values}, 0, np, 2024, nullptr,
                                  genome.data(), by_group.data());
        for (int j = 0; j < np; ++j) {
            EXPECT_EQ(by_group[2 * j], single[0][j]);
            EXPECT_EQ(by_group[2 * j + 1], single[1][j]);
            EXPECT_EQ(genome[j], std::max(single[0][j], single[1][j]));
        }
    }
}

// The maxima come from a screen in single precision and exact refits near each group's best:
// they must equal, bit for bit, the maxima of the exact block fit at every position (per group
// the first position with the strictly highest log-likelihood), for a trait with missing values
// and one far from zero on a large scale, with and without the maxima of each group.
TEST(genome_permutation_maxima, screened_maxima_equal_the_exact_fit_at_every_position) {
    const family& f = load_family();
    const qtl_genotype_tables& tables = f.group[0].tables;
    const int np = 40, ni = static_cast<int>(f.t1.size());
    std::vector<double> far = f.t2;
    for (double& v : far)
        if (!is_missing_trait(v)) v = 5000.0 + 300.0 * v;
    for (const std::vector<double>* values : {&f.t1, static_cast<const std::vector<double>*>(&far)}) {
        // (with group maxima every group is refitted; without them a group that cannot hold the
        // genome's maximum is not)
        std::vector<double> genome(np), by_group(2 * np), genome_alone(np);
        genome_permutation_maxima({&f.group[0].grid, &f.group[1].grid}, tables, {*values}, 0, np, 77, nullptr,
                                  genome.data(), by_group.data());
        genome_permutation_maxima({&f.group[0].grid, &f.group[1].grid}, tables, {*values}, 0, np, 77, nullptr,
                                  genome_alone.data(), nullptr);
        response_block block;
        block.method = block_fit_method::genotype_sums;
        block.individual_count = ni;
        block.values = make_trait_permutations(*values, np, 77);
        block.count = np;
        double total = 0.0;
        int present = 0;
        for (double v : *values)
            if (!is_missing_trait(v)) total += v, ++present;
        block.centre = total / present;
        prepare_response_block(block);
        block_fit_workspace work;
        std::vector<block_fit> fits(np);
        std::vector<block_fit> best[2];
        for (int k = 0; k < 2; ++k) {
            const genotype_grid& grid = f.group[k].grid;
            best[k].resize(np);
            for (int p = 0; p <= grid.last_position; ++p) {
                fit_response_block(grid.at(0, p), grid.individual_stride(), tables, block, work, fits.data());
                for (int j = 0; j < np; ++j)
                    if (p == 0 || fits[j].log_likelihood > best[k][j].log_likelihood) best[k][j] = fits[j];
            }
        }
        for (int j = 0; j < np; ++j) {
            EXPECT_EQ(by_group[2 * j], best[0][j].lod) << "permutation " << j + 1;
            EXPECT_EQ(by_group[2 * j + 1], best[1][j].lod) << "permutation " << j + 1;
            EXPECT_EQ(genome[j], std::max(best[0][j].lod, best[1][j].lod)) << "permutation " << j + 1;
            EXPECT_EQ(genome_alone[j], genome[j]) << "permutation " << j + 1;
        }
    }
}

// Traits of a run: the family's two traits (t1 misses values), t1 complete, t2 with individuals
// missing, the complete t1 rescaled, and a trait without variation.
std::vector<std::vector<double>> run_traits(const family& f) {
    std::vector<double> complete = f.t1, other_missing = f.t2, flat(f.t1.size(), 3.0);
    for (double& v : complete)
        if (is_missing_trait(v)) v = 10.0;
    for (std::size_t i = 0; i < other_missing.size(); i += 9) other_missing[i] = missing_trait_value;
    std::vector<double> rescaled = complete;
    for (double& v : rescaled) v = 1000.0 + 40.0 * v;
    return {f.t1, f.t2, complete, other_missing, rescaled, flat};
}

TEST(genome_permutation_maxima, same_with_one_and_two_threads) {
    const family& f = load_family();
    const std::vector<std::vector<double>> traits = run_traits(f);
    const int np = 130;   // more than one block
    std::vector<double> result[2];
    const int threads_before = omp_get_max_threads();
    for (int threads = 1; threads <= 2; ++threads) {
        omp_set_num_threads(threads);
        result[threads - 1].resize(traits.size() * np);
        genome_permutation_maxima({&f.group[0].grid, &f.group[1].grid}, f.group[0].tables, traits, 0, np, 5,
                                  nullptr, result[threads - 1].data(), nullptr);
    }
    omp_set_num_threads(threads_before);
    EXPECT_EQ(result[0], result[1]);
}

// All traits at once give each trait, bit for bit, the maxima of a run with that trait alone
// (the shuffles do not depend on the values, and each column is fitted as in a block of its
// own trait); a range of the permutations gives that part of the whole run.
TEST(genome_permutation_maxima, traits_together_and_ranges_equal_the_whole_run_of_each_trait) {
    const family& f = load_family();
    const std::vector<std::vector<double>> traits = run_traits(f);
    const std::vector<const genotype_grid*> grids = {&f.group[0].grid, &f.group[1].grid};
    const qtl_genotype_tables& tables = f.group[0].tables;
    const int nt = static_cast<int>(traits.size()), np = 45;
    std::vector<double> together(nt * np), by_group(nt * np * 2);
    genome_permutation_maxima(grids, tables, traits, 0, np, 31, nullptr, together.data(), by_group.data());
    for (int t = 0; t < nt; ++t) {
        std::vector<double> alone(np), alone_by_group(np * 2);
        genome_permutation_maxima(grids, tables, {traits[t]}, 0, np, 31, nullptr, alone.data(),
                                  alone_by_group.data());
        EXPECT_EQ(std::vector<double>(together.begin() + t * np, together.begin() + (t + 1) * np), alone)
            << "trait " << t;
        EXPECT_EQ(std::vector<double>(by_group.begin() + t * np * 2, by_group.begin() + (t + 1) * np * 2),
                  alone_by_group)
            << "trait " << t;
    }
    // The rescaled trait has the LODs of the complete one (to rounding), not something else.
    for (int j = 0; j < np; ++j) EXPECT_NEAR(together[4 * np + j], together[2 * np + j], 1e-9);

    struct range_case {
        int first, count;
    };
    for (const range_case r : {range_case{0, 1}, {7, 20}, {44, 1}, {30, 15}}) {
        std::vector<double> part(nt * r.count);
        genome_permutation_maxima(grids, tables, traits, r.first, r.count, 31, nullptr, part.data(), nullptr);
        for (int t = 0; t < nt; ++t)
            for (int j = 0; j < r.count; ++j)
                EXPECT_EQ(part[t * r.count + j], together[t * np + r.first + j])
                    << "trait " << t << ", permutation " << r.first + j + 1;
    }
}

TEST(genome_permutation_maxima, traits_without_evidence_give_zero) {
    const family& f = load_family();
    std::vector<double> few(f.t1.size(), missing_trait_value), flat(f.t1.size(), 2.5);
    for (int i = 0; i < 7; ++i) few[i] = i;
    for (const std::vector<double>* values : {&few, &flat}) {
        EXPECT_TRUE(values_without_evidence(*values));
        std::vector<double> maxima(10, -1.0);
        genome_permutation_maxima({&f.group[0].grid, &f.group[1].grid}, f.group[0].tables, {*values}, 0, 10, 1,
                                  nullptr, maxima.data(), nullptr);
        EXPECT_EQ(maxima, std::vector<double>(10, 0.0));
    }
    few[7] = 7;   // eight values are enough
    EXPECT_FALSE(values_without_evidence(few));
}

}  // namespace
