// The two marker-score files: SNP dosage markers (.SNPloc) and dosage markers (.loc).
#pragma once
#include <string>
#include <vector>
#include "text_files.h"

// Scores of one family. scores holds one column per marker:
// scores[marker * individual_count + individual] (both counted from 0).
struct marker_scores {
    int individual_count = 0;
    int marker_count = 0;
    std::vector<std::string> marker_name;   // blank-padded to the declared length
    std::vector<int> p1_dosage, p2_dosage;
    std::vector<int> scores;
};

inline constexpr int missing_dosage = 9;

// Reads a .SNPloc file (names of 30 characters). Header counts that the file cannot hold
// stop with message 24, counts that cannot be allocated with 41, before allocating.
marker_scores read_snp_marker_file(in_file* in);
// Reads a .loc file (names of 40 characters), same rules.
marker_scores read_dosage_marker_file(in_file* in);

// One-line description of the first score outside the code table (parents 0 to 4;
// individuals 0 to 4 and 9), naming marker number and name, individual or parent and value;
// empty when every score is in the table.
std::string find_snp_score_fault(const marker_scores& data);
// True when a parental dosage can build a parental genotype (0 to 4).
inline bool valid_parental_dosage(int d) { return d >= 0 && d <= 4; }
