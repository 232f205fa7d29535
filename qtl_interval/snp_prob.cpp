// Fits every trait at every grid position, keeps each trait's best position, and writes the results
// table, the genotype means at the best positions and the LOD profiles.
#include "snp_prob.h"

#include <cmath>
#include <vector>

#include "free_form.h"
#include "record_layout.h"

namespace {

// Also prefills the model means of traits that were never fitted.
constexpr double no_mean = -99.0;   // written for a mean that has no weight behind it

// The fit with the highest log-likelihood seen so far for one trait, and the grid position where
// it was found.
struct trait_best {
    regression_fit fit;
    int position = 0;
};

// Weighted mean of the trait for each genotype at one position, over individuals with a value.
// means: 36 values; no_mean where the genotype has no weight.
void genotype_means(const genotype_grid& grid, int position, const std::vector<double>& values,
                    double* means) {
    // For genotype g the mean is sum(p_ig * y_i) / sum(p_ig). For example, probabilities 0.5 and 1
    // with values 2 and 4 give (1 + 4) / 1.5 = 3.333.
    double sum[qtl_genotype_count] = {}, weight[qtl_genotype_count] = {};
    for (int i = 0; i < grid.individual_count; ++i) {
        if (is_missing_trait(values[i])) continue;
        const double* p = grid.at(i, position);
        for (int g = 0; g < qtl_genotype_count; ++g) {
            sum[g] += p[g] * values[i];
            weight[g] += p[g];
        }
    }
    for (int g = 0; g < qtl_genotype_count; ++g) {
        const double mean = weight[g] > 0.0 ? sum[g] / weight[g] : no_mean;
        // A sum that overflowed or a NaN value gives a non-finite mean, which is written as
        // no_mean.
        means[g] = std::isfinite(mean) ? mean : no_mean;
    }
}

}  // namespace

void SNPprob(const genotype_grid& grid, const qtl_genotype_tables& tables, const trait_data& traits,
             out_file* results, out_file* model_file, out_file* console) {
    const int ni = grid.individual_count, nt = traits.trait_count, npos = grid.last_position;

    // Each trait's values as one contiguous column.
    std::vector<std::vector<double>> column(nt, std::vector<double>(ni));
    // traits.values is stored by individual (i * nt + t). It is copied so that weighted_regression
    // reads one contiguous column per trait.
    for (int t = 0; t < nt; ++t)
        for (int i = 0; i < ni; ++i) column[t][i] = traits.values[static_cast<std::size_t>(i) * nt + t];

    std::vector<trait_best> best(nt);
    // Stored by trait, at t * (npos + 1) + p, so each trait's profile is contiguous for the output
    // at the end.
    std::vector<double> profile(static_cast<std::size_t>(nt) * (npos + 1), 0.0);
    regression_workspace work;
    write_free(console, "Calculating QTL probabilities for position ", 0.0);
    for (int p = 0; p <= npos; ++p) {
        for (int t = 0; t < nt; ++t) {
            write_free(console, "Call weighted regression for trait ", t + 1, traits.trait_name[t], " position ",
                       static_cast<double>(p));
            regression_fit fit = weighted_regression(ni, grid.at(0, p), grid.individual_stride(),
                                                     column[t].data(), tables, work);
            // Each of the six dependence flags is reported with its 1-based number in the results
            // file, during the scan.
            for (int j = 0; j < 6; ++j)
                if (fit.dependent[j]) write_free(results, j + 1, " is exactly linearly related to earlier variables");
            profile[static_cast<std::size_t>(t) * (npos + 1) + p] = fit.lod;
            // Position 0 seeds the best fit, even an unfitted one. After that only a strictly
            // higher log-likelihood replaces it, so ties keep the earliest position and a NaN
            // never wins.
            if (p == 0 || fit.log_likelihood > best[t].fit.log_likelihood) best[t] = {fit, p};
        }
    }

    // The layouts are parsed once, on the first call.
    static const record_layout header = parse_layout("A4, 2X, A20, 2X, A5, 7A9, 2X, A7, 6X, A7, 4X, A8, 7A9");
    static const record_layout row = parse_layout(
        "I4, 2X, A20, 2X, F5.1, 7F9.4, 2X, F7.2, 4X, 2X, F7.2, 4X, F18.3, 7F9.4");
    static const record_layout unfitted_row = parse_layout("I4, 2X, A20, 2X, A");
    write_free(results, "Position, coefficients, lod and error \tmean square for each trait, without iteration");
    write_record(results, header,
                 {"  Id", "    Trait ", "Pos. ", " const. ", " M2 ", " M3 ", " M4 ", " M6 ", " M7 ", " M8 ",
                  " %var ", " LOD ", "rms ", " se_cons ", " seM2 ", " seM3 ", " seM4 ", " seM6 ", " seM7 ",
                  " seM8 "});
    std::vector<field> v;
    for (int t = 0; t < nt; ++t) {
        const regression_fit& f = best[t].fit;
        // Unfitted traits get a one-line reason instead of coefficients, chosen by too_large.
        if (!f.fitted) {
            write_record(results, unfitted_row,
                         {t + 1, traits.trait_name[t],
                          f.too_large ? "no fit: the values are too large to fit"
                                      : "no fit: fewer than 8 individuals have a value"});
            continue;
        }
        // v is reused for each trait. Its fields must follow the order of row: id, name, position,
        // coefficients, %var, LOD, rms, standard errors.
        v.clear();
        v.emplace_back(t + 1);
        v.emplace_back(traits.trait_name[t]);
        v.emplace_back(static_cast<double>(best[t].position));
        for (double c : f.coefficient) v.emplace_back(c);
        v.emplace_back(f.percent_variance);
        v.emplace_back(f.lod);
        v.emplace_back(f.error_mean_square);
        for (double s : f.std_error) v.emplace_back(s);
        write_record(results, row, v);
    }

    model_input model;
    model.trait_count = nt;
    model.trait_name = traits.trait_name;
    for (int g = 0; g < qtl_genotype_count; ++g)
        for (int h = 0; h < 4; ++h) model.homologues[g][h] = tables.homologues[g][h];
    // Laid out by genotype, at g * nt + t. Unfitted traits keep no_mean throughout.
    model.means.assign(static_cast<std::size_t>(qtl_genotype_count) * nt, no_mean);
    for (int t = 0; t < nt; ++t) {
        if (!best[t].fit.fitted) continue;
        double means[qtl_genotype_count];
        // The means come from the raw trait values at the best position, with missing values
        // skipped.
        genotype_means(grid, best[t].position, column[t], means);
        for (int g = 0; g < qtl_genotype_count; ++g) model.means[static_cast<std::size_t>(g) * nt + t] = means[g];
    }
    write_model_input_file(model_file, model);

    static const record_layout profile_row = parse_layout("F7.2, 2X, F9.2");
    // A profile is written for every trait, including unfitted ones, from the LODs stored during
    // the scan.
    for (int t = 0; t < nt; ++t) {
        write_free(results);
        write_free(results, "Profile for trait");
        write_free(results, t + 1);
        write_free(results, traits.trait_name[t]);
        for (int p = 0; p <= npos; ++p)
            write_record(results, profile_row,
                         {static_cast<double>(p), profile[static_cast<std::size_t>(t) * (npos + 1) + p]});
    }
}
