// The listing of every marker's parental scores that opens the grouping report and makes up
// the parental score file of the distance matrix.
#pragma once
#include "marker_files.h"
#include "text_files.h"

// "Parental phenotypes", then per marker: number, name (30 characters), P1 and P2 dosage.
void write_parental_listing(out_file* out, const marker_scores& data);

// Stops the run, naming the marker, the individual or parent, the value and the file, when a
// score lies outside the code table (parents 0 to 4, individuals 0 to 4 and 9).
void reject_scores_outside_table(const marker_scores& data, const in_file* file);
