// Homologue indicators, the model catalogue and the design of each model.
#include "model_catalogue.h"

#include <cstdio>

#include "plain_text.h"

namespace {

// Truncates or blank-pads to exactly 8 characters, so "FS15" becomes "FS15    " and every label
// lines up under the A8 report fields.
std::string pad8(std::string text) {
    text.resize(8, ' ');
    return text;
}

// The two homologue numbers run together after the prefix, so ("V", 1, 2) gives "V12"; a b of 0
// leaves only a, as in "H3".
model_spec make(model_kind kind, const char* prefix, int a, int b) {
    char text[16];
    if (b > 0)
        std::snprintf(text, sizeof text, "%s%d%d", prefix, a, b);
    else
        std::snprintf(text, sizeof text, "%s%d", prefix, a);
    return model_spec{kind, a, b, pad8(text)};
}

// Report order: H1..H8 (8), V (6), F (6), D (12), then S, FS and T (16 each), then Full. That is
// 8+6+6+12+48 = 80 simple models plus Full = 81, matching catalogue_size and simple_model_count.
std::vector<model_spec> build_catalogue() {
    // Pairs homologue 1 with 2, 3 and 4, and homologue 5 with 6, 7 and 8.
    static const int within[6][2] = {{1, 2}, {1, 3}, {1, 4}, {5, 6}, {5, 7}, {5, 8}};
    // All six pairs within homologues 1–4 and all six within 5–8.
    static const int dominant[12][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4},
                                        {5, 6}, {5, 7}, {5, 8}, {6, 7}, {6, 8}, {7, 8}};
    std::vector<model_spec> models;
    for (int k = 1; k <= 8; ++k) models.push_back(make(model_kind::single, "H", k, 0));
    for (const auto& p : within) models.push_back(make(model_kind::sum, "V", p[0], p[1]));
    for (const auto& p : within) models.push_back(make(model_kind::factor, "F", p[0], p[1]));
    for (const auto& p : dominant) models.push_back(make(model_kind::dominant, "D", p[0], p[1]));
    const struct { model_kind kind; const char* prefix; } across[3] = {
        {model_kind::sum, "S"}, {model_kind::factor, "FS"}, {model_kind::dominant, "T"}};
    // Each of these families pairs every homologue 1–4 with every homologue 5–8, giving 16 models
    // per family.
    for (const auto& family : across)
        for (int a = 1; a <= 4; ++a)
            for (int b = 5; b <= 8; ++b) models.push_back(make(family.kind, family.prefix, a, b));
    // Full must stay last: analyse_trait takes index catalogue_size-1 as the full model and ranks
    // only the indices before it.
    models.push_back(model_spec{model_kind::full, 0, 0, pad8("Full")});
    return models;
}

}  // namespace

homologue_indicators make_homologue_indicators(const std::array<std::array<int, 4>, genotype_count>& homologues) {
    homologue_indicators h{};
    for (int g = 0; g < genotype_count; ++g) {
        const auto& x = homologues[g];
        // Each homologue is tested only in the slots where it can stand. Homologue 1 only in the
        // first slot, 4 only in the second, 2 and 3 in either; 5–8 likewise in slots three and
        // four. So "2 1 5 6" carries 2 but not 1.
        h[g][0] = x[0] == 1;
        h[g][1] = x[0] == 2 || x[1] == 2;
        h[g][2] = x[0] == 3 || x[1] == 3;
        h[g][3] = x[1] == 4;
        h[g][4] = x[2] == 5;
        h[g][5] = x[2] == 6 || x[3] == 6;
        h[g][6] = x[2] == 7 || x[3] == 7;
        h[g][7] = x[3] == 8;
    }
    return h;
}

// The constant plus one predictor for single, sum and dominant; two for factor and additive_pair;
// six for full.
int model_columns(const model_spec& model) {
    switch (model.kind) {
        case model_kind::factor:
        case model_kind::additive_pair: return 3;
        case model_kind::full: return 7;
        default: return 2;
    }
}

const std::vector<model_spec>& model_catalogue() {
    // A function-local static, built on the first call and returned by reference afterwards.
    static const std::vector<model_spec> catalogue = build_catalogue();
    return catalogue;
}

// Not part of the catalogue; the label is e.g. "H1+H5   ", and the design and term labels follow
// model_columns' count of 3.
model_spec additive_pair_model(int a, int b) {
    char text[16];
    std::snprintf(text, sizeof text, "H%d+H%d", a, b);
    return model_spec{model_kind::additive_pair, a, b, pad8(text)};
}

std::vector<std::string> term_labels(const model_spec& model) {
    std::vector<std::string> terms{"Constant"};
    switch (model.kind) {
        case model_kind::factor:
            // Factor term labels are the trimmed model label with "_1" and "_2", e.g. "F12_1   ",
            // matching the design's one-copy and two-copy columns.
            terms.push_back(pad8(std::string(trim_trailing_blanks(model.label)) + "_1"));
            terms.push_back(pad8(std::string(trim_trailing_blanks(model.label)) + "_2"));
            break;
        case model_kind::full:
            // M1 and M5 are left out, matching the six homologue columns model_design writes for
            // the full model.
            for (int k : {2, 3, 4, 6, 7, 8}) terms.push_back(pad8("M" + std::to_string(k)));
            break;
        case model_kind::additive_pair:
            terms.push_back(pad8("H" + std::to_string(model.a)));
            terms.push_back(pad8("H" + std::to_string(model.b)));
            break;
        default: terms.push_back(model.label); break;
    }
    return terms;
}

// design must hold 36 * model_columns(model) values; rows are packed with that stride.
void model_design(const model_spec& model, const homologue_indicators& h, double* design) {
    const int c = model_columns(model);
    for (int g = 0; g < genotype_count; ++g) {
        double* row = design + g * c;
        row[0] = 1.0;
        // A homologue number of 0 (the full model) counts as not carried.
        const int ha = model.a > 0 ? h[g][model.a - 1] : 0;
        const int hb = model.b > 0 ? h[g][model.b - 1] : 0;
        const int sum = ha + hb;
        switch (model.kind) {
            case model_kind::single: row[1] = ha; break;
            case model_kind::sum: row[1] = sum; break;
            case model_kind::factor:
                // Factor models give carrying one of the pair and carrying both separate columns,
                // with carrying neither as the baseline.
                row[1] = sum == 1;
                row[2] = sum == 2;
                break;
            // Dominant: 1 when either homologue of the pair is carried, whether one or both.
            case model_kind::dominant: row[1] = ha == 1 || hb == 1; break;
            case model_kind::additive_pair:
                row[1] = ha;
                row[2] = hb;
                break;
            case model_kind::full: {
                int col = 1;
                // Homologues 1 and 5 serve as the baseline absorbed by the constant, leaving seven
                // columns in all.
                for (int k : {2, 3, 4, 6, 7, 8}) row[col++] = h[g][k - 1];
                break;
            }
        }
    }
}
