// Permutation results file (.perm): the maximum LOD of every permutation of one trait and the
// significance thresholds taken from them, for reports and scripts.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "permutation_threshold.h"
#include "text_files.h"

struct permutation_results {
    int trait = 0;                          // trait number, from 1
    std::string trait_name;                 // without trailing blanks
    long long seed = 0;
    std::vector<double> maxima;             // maximum LOD of permutations 1..n, in permutation order
    std::array<double, 3> thresholds{};     // at threshold_levels; NaN without permutations
};

// Rows of tab-separated fields, each led by its keyword:
//   trait  k  name / permutations  n / seed  s / threshold  90  x (95, 99) / maximum  j  x (j = 1..n)
void write_permutation_file(out_file* out, const permutation_results& results);

// Reads the text of such a file. Returns false, with the reason in `why`, when the text is not one
// (a reader that must go on skips the file). Thresholds missing from the text are taken from the maxima
// (permutation_threshold).
bool parse_permutation_file(std::string_view text, permutation_results& results, std::string& why);
