// The genotypes brought in from an input file: samples, parents and the dosages of every kept
// marker, with the counts of what was read and skipped.
#pragma once
#include <string>
#include <vector>

#include "import_settings.h"

// What was read and why markers or calls were dropped.
struct import_counts {
    long records = 0;               // sites (VCF) or data rows (table) read
    long multiallelic = 0;          // skipped: more than one ALT allele
    long no_alt = 0;                // skipped: no ALT allele
    long too_many_missing = 0;      // skipped: more offspring missing than --max-missing allows
    long below_depth = 0;           // calls set missing: depth below --min-depth
    long no_depth = 0;              // calls set missing: no depth given while --min-depth is asked
    long not_whole = 0;             // calls set missing: dosage field farther than 0.1 from a whole number
    long too_many_impossible = 0;   // dropped: more scores the parents cannot give than --max-impossible allows
    long impossible_set_missing = 0;  // calls set missing: a score the parents cannot give
    int parents_fixed = 0;          // markers whose parents --fix-parents replaced
};

// Dosages are 0 to 4, or 9 (missing). dosages[marker * offspring_count + individual].
struct imported_markers {
    std::string format;                       // "VCF", "BCF" or "table"
    std::vector<std::string> offspring;       // sample names of the individuals, in file order
    int marker_count = 0;
    std::vector<std::string> names;           // full marker names
    std::vector<long> lines;                  // line (BCF: record) of each marker in the input
    std::vector<int> p1, p2;                  // parental dosages [marker]
    std::vector<signed char> dosages;         // offspring dosages [marker * offspring.size() + individual]
    std::vector<std::string> skipped_columns; // table columns before the first individual taken as annotations
    import_counts counts;
};

inline constexpr int missing_call = 9;

// Appends one marker unless too many of its offspring are missing (then counts it as skipped).
// offspring_dosages holds one dosage per individual.
void keep_marker(imported_markers& m, const import_settings& s, const std::string& name, long line, int p1, int p2,
                 const std::vector<signed char>& offspring_dosages);

// The stop for a parent that is not among the samples, listing the sample names; what is
// "sample" or "column".
[[noreturn]] void stop_missing_parent(const std::string& input_name, const std::string& parent,
                                      const std::vector<std::string>& sample_names, const char* what);
