// The simple genetic models of the 36 QTL genotype means: homologue indicators, the catalogue of
// 81 models in report order, and the design columns and term labels of each model.
#pragma once
#include <array>
#include <string>
#include <vector>

inline constexpr int genotype_count = 36;
inline constexpr int catalogue_size = 81;     // 80 simple models, then the full model
inline constexpr int simple_model_count = 80;
inline constexpr int max_model_columns = 7;   // constant included

// indicator[g][k-1]: 1 when genotype g carries homologue k, tested only in the positions where
// k can stand in the genotype table (so "2 1 5 6" does not carry homologue 1).
// homologues: 36 records of h1 h2 (P1) and h3 h4 (P2).
using homologue_indicators = std::array<std::array<int, 8>, genotype_count>;
homologue_indicators make_homologue_indicators(const std::array<std::array<int, 4>, genotype_count>& homologues);

enum class model_kind { single, sum, factor, dominant, full, additive_pair };

struct model_spec {
    model_kind kind;
    int a = 0, b = 0;       // homologues (b unused for single and full)
    std::string label;      // 8 characters, blank-padded
};

// Number of design columns, constant included.
int model_columns(const model_spec& model);

// The 81 models in catalogue order.
const std::vector<model_spec>& model_catalogue();

// The additive model of two homologues a and b ("Ha+Hb"), as fitted by qtl_allele_pair.
model_spec additive_pair_model(int a, int b);

// Term labels (8 characters each): "Constant", then one per predictor column.
std::vector<std::string> term_labels(const model_spec& model);

// design: 36 rows of model_columns(model) values (constant 1 first), row-major.
void model_design(const model_spec& model, const homologue_indicators& h, double* design);
