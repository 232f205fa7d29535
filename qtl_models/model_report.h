// Report records shared by the model programs: the coefficient block of a model and the
// one-line summary (label, adjusted R-squared, SIC).
#pragma once
#include <string>
#include <vector>
#include "model_fit.h"
#include "qtl_files.h"
#include "record_layout.h"
#include "text_files.h"

// An empty record, "Model coefficients " and the label, the column header, then one record per
// term: label, coefficient, standard error, t-value ("aliased" in place of the last two for an
// aliased term).
void write_coefficient_block(out_file* out, const std::string& label, const std::vector<std::string>& terms,
                             const model_fit& fit);

// Label, adjusted R-squared and SIC by the layout A8, 2X, F8.3, 2X, F8.3.
void write_model_summary(out_file* out, const std::string& label, const model_fit& fit);

// The echo of the model input: per genotype its four homologue numbers and the trait means,
// by the layout 4I2, 2X, then trait_count times F8.3.
void write_model_input_echo(out_file* out, const model_input& data);
