// Probabilities of the 36 QTL genotypes of one individual at every whole cM of the map, from a
// hidden Markov model over the markers in the nine bivalent pairing configurations.
#pragma once
#include <vector>
#include "qtl_genotype_tables.h"

// What the model needs of the map, shared by every individual.
struct hmm_map {
    int marker_count = 0;
    // transition[m * 5 + k]: r^k (1-r)^(4-k) for the interval between markers m-1 and m
    // (k switched homologues, 0^0 = 1); log_transition the same in natural logarithms.
    std::vector<double> transition, log_transition;
    // Loci: markers at one position form one locus (markers are listed in map order).
    std::vector<int> locus_of_marker;      // nm
    std::vector<int> locus_marker_count;   // per locus
    std::vector<double> locus_position;    // per locus, cM
    int last_grid_position = 0;            // npos: the last locus's position, truncated
    // Per grid point x = 0..npos: the locus below (lower) and the weight t of the locus above,
    // value = (1 - t) * locus[lower] + t * locus[lower + 1]; t = 0 uses the lower locus alone.
    std::vector<int> grid_lower;
    std::vector<double> grid_upper_weight;
};
// positions: nm values in cM, not decreasing (see check_map_order); recombination: nm values.
hmm_map prepare_hmm_map(const std::vector<double>& positions, const std::vector<double>& recombination);

// Work space of one caller (one per thread); sized on first use.
struct hmm_workspace {
    std::vector<double> emission, forward, backward, scale, posterior, viterbi, marker_prob,
        locus_prob, genotype_chance;
};

// compatibility: nm x 36 (marker-major, see compatibility_table);
// probabilities: (npos + 1) x 36, each row summing to 1.
void genotype_probabilities(const hmm_map& map, const qtl_genotype_tables& tables,
                            const unsigned char* compatibility, hmm_workspace& work,
                            double* probabilities);
