// Fits the 81 catalogue models to one trait's genotype means, ranks the 80 simple ones by SIC
// and writes the report section of the trait.
#include "simple_model_analysis.h"

#include <vector>

#include "free_form.h"
#include "least_squares.h"
#include "model_fit.h"
#include "model_ranking.h"
#include "model_report.h"

void analyse_trait(out_file* report, const homologue_indicators& h, const double* means, const std::string& name) {
    const std::vector<model_spec>& models = model_catalogue();
    std::vector<model_fit> fits(catalogue_size);
    // One engine serves all 81 fits, because fold_rows restarts it with lsq_start before each
    // fold.
    lsq_engine engine;
    // The buffer is sized for the widest model (36 × 7). Narrower models use only its first 36 ×
    // columns entries.
    double design[genotype_count * max_model_columns];
    for (int m = 0; m < catalogue_size; ++m) {
        const int columns = model_columns(models[m]);
        model_design(models[m], h, design);
        fits[m] = fit_model(design, columns, means, engine);
        // Coefficient blocks appear in catalogue order, Full included, before any ranking is
        // written.
        write_coefficient_block(report, models[m].label, term_labels(models[m]), fits[m]);
    }

    // Only the 80 simple models are ranked. Full, at index 80, is appended after each list
    // instead.
    double sic[simple_model_count];
    int order[simple_model_count];
    for (int m = 0; m < simple_model_count; ++m) sic[m] = fits[m].sic;
    rank_by_sic(sic, simple_model_count, order);
    const int full = catalogue_size - 1;

    write_free(report);
    write_free(report, "Sorted data");
    for (int m : order) write_model_summary(report, models[m].label, fits[m]);
    write_model_summary(report, models[full].label, fits[full]);

    write_free(report);
    write_free(report, "For display  ", name);
    write_free(report, "Model     Adj R^2   SIC");
    // The display list shows the six best-ranked simple models, then Full.
    for (int i = 0; i < 6; ++i) write_model_summary(report, models[order[i]].label, fits[order[i]]);
    write_model_summary(report, models[full].label, fits[full]);
    write_free(report);
}
