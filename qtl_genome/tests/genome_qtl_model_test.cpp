// The multiple-QTL model's fit against a plain least-squares solution written out here, and the
// conditional scan (one factorisation per step) against refitting every model it stands for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "genome_conditional_scan.h"
#include "genome_qtl_model.h"
#include "qtl_files.h"
#include "qtl_scan.h"
#include "text_files.h"

namespace {

// The simulated family of the multiple-QTL tests: three groups of 100 cM, 160 individuals.
struct multi_family {
    std::vector<genotype_model> group;
    std::vector<const genotype_grid*> grids;
    trait_data traits;
};

const multi_family& family() {
    static const multi_family f = [] {
        multi_family m;
        const std::string dir = std::string(FIXTURE_DIR) + "/multi";
        for (int k = 1; k <= 3; ++k) {
            in_file* in = open_input(3, dir + "/mq_chr" + std::to_string(k) + ".maploc");
            m.group.push_back(compute_genotype_model(read_mapped_genotype_file(in)));
            close_input(in);
        }
        for (const genotype_model& g : m.group) m.grids.push_back(&g.grid);
        in_file* in = open_input(5, dir + "/multi.qua");
        m.traits = read_trait_file(in, 20, m.group[0].grid.individual_count);
        close_input(in);
        return m;
    }();
    return f;
}

std::vector<double> trait_values(const multi_family& f, int t) {
    std::vector<double> v;
    for (int i = 0; i < f.traits.individual_count; ++i) v.push_back(f.traits.values[i * f.traits.trait_count + t]);
    return v;
}

// Least squares written out: the normal equations X'X b = X'y solved by Gaussian elimination
// with partial pivoting in long double, then the residual sum of squares from the residuals.
double plain_rss(const std::vector<std::vector<double>>& x, const std::vector<double>& y) {
    const std::size_t n = y.size(), p = x[0].size();
    std::vector<std::vector<long double>> a(p, std::vector<long double>(p + 1, 0.0L));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t r = 0; r < p; ++r) {
            for (std::size_t c = 0; c < p; ++c) a[r][c] += static_cast<long double>(x[i][r]) * x[i][c];
            a[r][p] += static_cast<long double>(x[i][r]) * y[i];
        }
    for (std::size_t c = 0; c < p; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < p; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        for (std::size_t r = 0; r < p; ++r) {
            if (r == c) continue;
            const long double factor = a[r][c] / a[c][c];
            for (std::size_t k = c; k <= p; ++k) a[r][k] -= factor * a[c][k];
        }
    }
    long double rss = 0.0L;
    for (std::size_t i = 0; i < n; ++i) {
        long double fit = 0.0L;
        for (std::size_t c = 0; c < p; ++c) fit += x[i][c] * (a[c][p] / a[c][c]);
        rss += (y[i] - fit) * (y[i] - fit);
    }
    return static_cast<double>(rss);
}

TEST(qtl_model, lod_of_a_fixed_two_qtl_model_equals_a_plain_least_squares_fit) {
    const multi_family& f = family();
    const qtl_genotype_tables& tables = f.group[0].tables;
    const genome_positions positions = list_positions(f.grids);
    const std::vector<double> indicators = expected_indicators(f.grids, tables, positions);
    const int ni = f.traits.individual_count;
    // Trait "three", QTL on the first group at 50 cM and the second at 30 cM; a missing value
    // is put in so that the individuals without one are left out.
    std::vector<double> values = trait_values(f, 1);
    values[7] = -99.0;
    const qtl_design design = make_qtl_design(indicators, positions.count(), ni, values);
    const std::vector<int> model = {positions.group_first[0] + 50, positions.group_first[1] + 30};
    lsq_engine engine;
    const qtl_model_fit fit = fit_qtl_model(design, model, engine);

    // The design by hand: a constant, then per QTL the expected indicators of homologues 2, 3, 4,
    // 6, 7 and 8 (sums over the 36 genotypes of probability x indicator).
    std::vector<std::vector<double>> x, x0;
    std::vector<double> y;
    const int at[2][2] = {{0, 50}, {1, 30}};
    for (int i = 0; i < ni; ++i) {
        if (i == 7) continue;
        std::vector<double> row = {1.0};
        for (const auto& q : at) {
            const double* p = f.grids[q[0]]->at(i, q[1]);
            for (int h : {1, 2, 3, 5, 6, 7}) {
                double e = 0.0;
                for (int g = 0; g < 36; ++g) e += p[g] * tables.indicator[g][h];
                row.push_back(e);
            }
        }
        x.push_back(row);
        x0.push_back({1.0});
        y.push_back(values[i]);
    }
    const double rss = plain_rss(x, y), rss0 = plain_rss(x0, y);
    const double lod = 0.5 * static_cast<double>(y.size()) * std::log10(rss0 / rss);
    EXPECT_EQ(design.individual_count, ni - 1);
    EXPECT_NEAR(fit.lod, lod, 1e-9);
    EXPECT_NEAR(fit.rss, rss, 1e-9 * rss);
    EXPECT_NEAR(fit.variance_pct, 100.0 * (1.0 - rss / rss0), 1e-9);
    EXPECT_NEAR(fit.residual_variance, rss / (ni - 1 - 13), 1e-9);
    EXPECT_EQ(fit.fitted_columns, 13);
    for (double se : fit.std_error) EXPECT_TRUE(std::isfinite(se) && se > 0.0);
}

TEST(qtl_model, a_qtl_fitted_twice_is_aliased_and_adds_nothing) {
    const multi_family& f = family();
    const genome_positions positions = list_positions(f.grids);
    const std::vector<double> indicators = expected_indicators(f.grids, f.group[0].tables, positions);
    const qtl_design design =
        make_qtl_design(indicators, positions.count(), f.traits.individual_count, trait_values(f, 0));
    lsq_engine engine;
    const int q = positions.group_first[0] + 25;
    const qtl_model_fit once = fit_qtl_model(design, {q}, engine);
    const qtl_model_fit twice = fit_qtl_model(design, {q, q}, engine);
    EXPECT_NEAR(twice.lod, once.lod, 1e-9);
    EXPECT_EQ(twice.fitted_columns, 7);
    for (int c = 7; c < 13; ++c) {
        EXPECT_EQ(twice.aliased[c], 1) << c;
        EXPECT_EQ(twice.coefficient[c], 0.0) << c;
    }
}

// The conditional scan of every position with 0, 1 and 2 QTL held equals the refit of each model.
TEST(qtl_model, conditional_scan_equals_refitting_every_model) {
    const multi_family& f = family();
    const genome_positions positions = list_positions(f.grids);
    const std::vector<double> indicators = expected_indicators(f.grids, f.group[0].tables, positions);
    const qtl_design design =
        make_qtl_design(indicators, positions.count(), f.traits.individual_count, trait_values(f, 0));
    const int g1 = positions.group_first[0], g3 = positions.group_first[2];
    const std::vector<std::vector<int>> held_models = {{}, {g1 + 25}, {g1 + 25, g3 + 60}};
    lsq_engine engine;
    conditional_scan_workspace work;
    for (const std::vector<int>& held : held_models) {
        const int count = positions.count();
        std::vector<double> rss(count);
        std::vector<char> allowed(count, 1);
        allowed[g1 + 90] = 0;
        conditional_scan(design, held, 0, count, allowed.data(), work, rss.data());
        for (int index = 0; index < count; ++index) {
            if (!allowed[index]) {
                EXPECT_TRUE(std::isnan(rss[index]));
                continue;
            }
            std::vector<int> model = held;
            model.push_back(index);
            const double refit = fit_qtl_model(design, model, engine).rss;
            ASSERT_NEAR(rss[index], refit, 1e-9 * refit) << held.size() << " held, position " << index;
        }
    }
}

}  // namespace
