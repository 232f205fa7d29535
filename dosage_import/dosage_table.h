// Dosages of a comma- or tab-separated table: marker name, the parents, annotation columns,
// one column per individual.
#pragma once
#include <string>

#include "genotype_input.h"
#include "import_settings.h"
#include "imported_markers.h"

// Reads the header and every row. Stops when the file is not a table, a parent column is
// missing, a row has the wrong number of fields, or a cell is not a dosage (0 to 4; empty,
// NA and 5 are missing).
imported_markers read_dosage_table(text_input& in, const import_settings& s);

// True for a column that annotates the marker (position, alleles) rather than an individual.
bool annotation_column(const std::string& header);

// A cell's dosage: 0 to 4, missing_call for empty, NA or 5, -1 for anything else.
int table_dosage(const std::string& cell);
