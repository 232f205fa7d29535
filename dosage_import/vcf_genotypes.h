// Dosages of a VCF or BCF file: ALT copies in a tetraploid GT, or a numeric dosage field.
#pragma once
#include "genotype_input.h"
#include "import_settings.h"
#include "imported_markers.h"

// Reads every site: biallelic sites become markers, the others are counted as skipped.
// Stops on a call that is neither missing nor tetraploid, on an out-of-range dosage field,
// on a parent that is not a sample, and on a record htslib cannot parse.
imported_markers read_vcf_genotypes(text_input& in, const import_settings& s);

// The dosage a numeric field value gives: rounded to the nearest whole number, missing when
// farther than 0.1 from it (not_whole is then set); with ref_dosage REF copies turned into
// ALT copies. A whole value outside 0 to 4 gives -1 (the caller stops).
int dosage_from_field(double value, bool ref_dosage, bool& not_whole);
