// The analysis of one trait by the 81 models of the catalogue, written to the report.
#pragma once
#include <string>
#include "model_catalogue.h"
#include "text_files.h"

// means: the trait's 36 genotype means; name: the trait name (20 characters).
// Writes every model's coefficient block, the SIC ranking ("Sorted data") and the display list.
void analyse_trait(out_file* report, const homologue_indicators& h, const double* means, const std::string& name);
