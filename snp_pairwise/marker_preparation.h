// Before the pair loop: the listing of parental scores and the segregation test of every kept marker.
#pragma once
#include "kept_markers.h"
#include "marker_files.h"
#include "text_files.h"

// "Parental phenotypes": input number, name and the two parental scores of every input marker.
void write_marker_listing(out_file* full, const marker_scores& data);

// Tests every kept marker in kept order on its scored individuals and stores its parental
// genotype and segregation probability. With full output (full not null) each marker's
// "Locus" line and test line (chi, classes, degrees of freedom, probability; none for a void
// test) are written.
void test_kept_markers(kept_markers& markers, out_file* full);
