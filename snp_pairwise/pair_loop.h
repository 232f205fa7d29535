// The parallel loop over all pairs of kept markers.
#pragma once
#include <string_view>
#include "pair_analysis.h"
#include "text_files.h"

// Analyses every pair (i, j), i < j, in one parallel region: the first marker i is shared
// out dynamically in chunks of 10. Thread 0 writes its pair records into main_files, thread
// t >= 1 into its own files (stem + t in three digits + ".SNPout" / ".SNPfullout", units
// 8 + 3t and 10 + 3t), which stay on disk. The summary lines go to summary in pair order as
// the rows complete. Returns the number of threads.
int run_pair_loop(const pair_context& context, std::string_view stem, const thread_files& main_files,
                  out_file* summary);
