// The distance matrix file (.distmatrix): the lower triangle of the marker distances.
#pragma once
#include <vector>

#include "marker_files.h"
#include "text_files.h"

// "MNAME" and the marker numbers 1 to n in I5 fields; the first marker's name alone; then for
// each later marker j its name and its distances to markers 1 to j-1 (F6.4). Names are
// written without their trailing blanks. distance: triangle as in triangle_index.
void write_distance_matrix(out_file* out, const marker_scores& data, const std::vector<double>& distance);
