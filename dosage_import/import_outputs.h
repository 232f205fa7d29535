// The files an import writes: the two marker files, the list of individuals, the trait file
// and the report of what was read, kept and skipped.
#pragma once
#include <string>
#include <vector>

#include "import_settings.h"
#include "parent_check.h"
#include "imported_markers.h"
#include "text_files.h"
#include "trait_table.h"

// Markers with both parental dosages known (the .SNPloc file), as indices into m.
std::vector<int> markers_with_known_parents(const imported_markers& m);

// A marker file: the header "individuals markers", then one line per marker of `which`:
// name (names[k] for which[k]), P1 and P2 dosage, the dosage of every individual.
void write_marker_file(out_file* out, const imported_markers& m, const std::vector<int>& which,
                       const std::vector<std::string>& names);

// The tab-separated list "column sample": column k of the marker files and its sample name.
void write_individual_list(out_file* out, const imported_markers& m);

// The trait file: the number of traits, their names, then per individual its number (1, 2, ...)
// and its values, -99 for a missing one.
void write_trait_file(out_file* out, const matched_traits& t);

// Missing calls of each individual over the kept markers [individual], and of a parent.
std::vector<long> individual_missing_counts(const imported_markers& m);
long parent_missing_count(const std::vector<int>& parent_dosages);

// The report: input, counts kept and skipped with their reasons, missing rates, trait matching.
// traits may be null.
void write_import_report(out_file* out, const imported_markers& m, const import_settings& s, int snp_markers,
                         const matched_traits* traits);

// A segregation test below this probability is listed in the report.
inline constexpr double segregation_alarm = 0.001;

// The report's section on the parents against their offspring: counts, what --fix-parents and
// --max-impossible did, and one line per marker with impossible scores, a failed segregation
// test or a far better pair.
void write_parent_check(out_file* out, const std::vector<parent_fit>& fits, const import_counts& c,
                        const import_settings& s);
