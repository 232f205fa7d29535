// The chi-square tests of every marker pair run in one parallel region on all cores.
#pragma once
#include <vector>

#include "marker_files.h"
#include "text_files.h"

// The same probabilities as test_marker_pairs (marker_pair_tests.h), as a triangle packed as
// in triangle_index. The region's first work-shared loop recodes each marker and lists its
// classes; after its barrier the second runs the tests of each first marker against every
// later one. Both hand out one marker at a time (dynamic schedule). Every cell is computed by
// one thread from data fixed before its loop, so the result does not depend on the number of
// threads. progress: console for the "pr" records (written one thread at a time), or nullptr.
std::vector<double> test_marker_pairs_parallel(const marker_scores& data, out_file* progress);
