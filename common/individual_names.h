// The sample names of a family's individuals, kept by dosage_import in STEM_individuals.tsv beside
// the files it writes, and found again from the name of any file made from them.
#pragma once
#include <string>
#include <vector>

// The list of names that belongs to a data file: STEM_individuals.tsv for the file's stem, or for
// the stem cut at one of its last underscores (rose_LG3.maploc finds rose_individuals.tsv);
// "" when there is none.
std::string individuals_file_for(const std::string& data_path);

// The names of individuals 1, 2, ... (the "sample" column of the list, in the order of "column");
// empty when the file cannot be read as such a list.
std::vector<std::string> read_individual_names(const std::string& list_path);

// The names belonging to a data file, or none.
std::vector<std::string> individual_names_for(const std::string& data_path);

// "" when the lists of sample names of two data files agree (or one has none, or both have the
// same list file); else what differs, e.g. "individual 2 is B in a_individuals.tsv but X in
// b_individuals.tsv".
std::string names_disagreement(const std::string& data_path_a, const std::string& data_path_b);
