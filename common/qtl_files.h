// The QTL side's files: trait file (.qua), map file (.map), mapped-genotype file (.maploc)
// and the QTL model input file (.qmm).
#pragma once
#include <array>
#include <string>
#include <vector>
#include "record_layout.h"
#include "text_files.h"

inline constexpr double missing_trait_value = -99.0;

struct trait_data {
    int trait_count = 0;
    int individual_count = 0;                 // groups read
    std::vector<std::string> trait_name;      // blank-padded to name_length
    std::vector<int> identifier;              // per individual, read and not used
    std::vector<double> values;               // values[individual * trait_count + trait]
};
// Reads the names and exactly individual_count groups (extra groups are not read).
trait_data read_trait_file(in_file* in, int name_length, int individual_count);
// Number of complete individual groups (identifier and trait_count values) left unread in a
// trait file after its first groups were read.
int count_remaining_trait_groups(const in_file* traits, int trait_count);
// When the trait file holds more groups than were read, one console line saying how many were
// read and how many the file holds (also written to `report` when one is given).
void note_extra_trait_groups(const in_file* traits, int trait_count, int groups_read, out_file* report = nullptr);
// When the marker and trait files each have a list of sample names (STEM_individuals.tsv of
// dosage_import) and the lists differ, a console line saying where (also written to `report`).
void note_names_disagreement(const std::string& marker_path, const std::string& trait_path, out_file* report = nullptr);

struct map_marker {
    std::string name;                         // 20 characters
    double position = 0.0;                    // cM
    std::array<int, 8> phase{};               // P1 homologues 1-4, P2 homologues 5-8
};
std::vector<map_marker> read_map_file(in_file* in);

struct mapped_genotypes {
    int individual_count = 0;
    int marker_count = 0;
    std::vector<std::string> marker_name;     // first 20 characters as read
    std::vector<double> position;
    std::vector<std::array<int, 8>> phase;
    std::vector<int> scores;                  // scores[marker * individual_count + individual]
};
void write_mapped_genotype_header(out_file* out, int individual_count, int marker_count);
// name: 30 characters; scores: individual_count dosages.
void write_mapped_genotype_marker(out_file* out, const std::string& name, double position,
                                  const std::array<int, 8>& phase, const int* scores, int individual_count);
// The marker record layout for individual_count dosages, to be parsed once per file and
// passed to the overload below (the one above builds it on every call).
record_layout mapped_genotype_layout(int individual_count);
void write_mapped_genotype_marker(out_file* out, const record_layout& layout, const std::string& name,
                                  double position, const std::array<int, 8>& phase, const int* scores,
                                  int individual_count);
mapped_genotypes read_mapped_genotype_file(in_file* in);

// QTL model input: the mean of every trait for each of the 36 QTL genotypes.
struct model_input {
    int trait_count = 0;
    std::vector<std::string> trait_name;      // 20 characters
    std::array<std::array<int, 4>, 36> homologues{};
    std::vector<double> means;                // means[genotype * trait_count + trait]
};
void write_model_input_file(out_file* out, const model_input& m);
model_input read_model_input_file(in_file* in);
