// The files of the multiple-QTL models: the chosen QTL of every trait, the search path, and the
// section of the readable summary that sets the models beside the single-QTL peaks.
#pragma once
#include "genome_output.h"
#include "text_files.h"

// trait, qtl, group, position_cM, support_from_cM, support_to_cM, lod_drop_one, variance_pct,
// then effect_h1, se_h1 ... effect_h8, se_h8; one row per QTL of each trait's chosen model.
void write_qtl_table(out_file* out, const genome_run& run);
// trait, step, action, group, position_cM, qtl_count, model_lod, penalised_lod, variance_pct,
// residual_variance: each trait's search path, then its row "final".
void write_model_table(out_file* out, const genome_run& run);
// Per trait the chosen model and where it differs from the single-QTL peaks.
void write_model_summary(out_file* out, const genome_run& run);
