// Checks that the files of a run belong together before anything is computed: the trait file
// given first, and its individuals those of the mapped-genotype files.
#pragma once
#include <string>
#include <vector>

#include "text_files.h"

// Stops when the files look given in the wrong order: the first file reads as a mapped-genotype
// file (its first line holds two counts) or a mapped-genotype argument as a trait file (one count,
// then names).
void check_argument_order(const in_file* traits, const std::vector<in_file*>& maplocs);

// Stops unless the trait file holds exactly `individuals` groups, naming both files and both
// counts; then, when the trait file and the mapped-genotype file each have a list of sample
// names (STEM_individuals.tsv), stops unless the lists agree. Leaves the trait file unread.
void check_trait_individuals(in_file* traits, int name_length, const std::string& maploc_path, int individuals);
