// The pair summary file: the counts line, then one line per analysed pair in pair order.
#pragma once
#include "kept_markers.h"
#include "pair_analysis.h"
#include "text_files.h"

// kept_count and the number of pairs kept_count (kept_count - 1) / 2.
void write_pair_count(out_file* out, int kept_count);

// The lines of pairs (i, j), j = i+1 .. count-1, whose analysis chose a phase;
// row[j - i - 1] is the result of pair (i, j).
void write_summary_row(out_file* out, const kept_markers& markers, int i, const pair_result* row);
