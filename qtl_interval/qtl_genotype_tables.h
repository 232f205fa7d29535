// The 36 QTL genotypes of a full-sib family, their shared-homologue differences, homologue
// indicators, and what one marker's parental phases make of them (expected dosages, letters).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "map_function.h"

inline constexpr int qtl_genotype_count = 36;

// The six pairs of one parent's homologues (offsets 0-3 within the parent), in the order of
// the genotypes: genotype 6 a + c has P1 pair a and P2 pair c.
inline constexpr int qtl_pair_members[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};

struct qtl_genotype_tables {
    // homologues[g]: two homologues of P1 (1-4), then two of P2 (5-8); g counted from 0,
    // P1 pair outer (1,2) (1,3) (1,4) (2,3) (2,4) (3,4), P2 pair inner (5,6) ... (7,8).
    int homologues[qtl_genotype_count][4];
    // difference[a][b]: 4 minus the number of homologues genotypes a and b share.
    int difference[qtl_genotype_count][qtl_genotype_count];
    // indicator[g][h]: 1 where homologue h+1 belongs to genotype g, else 0.
    double indicator[qtl_genotype_count][8];
};
qtl_genotype_tables make_qtl_genotype_tables();

// The phase letter of a homologue: 0 -> 'O', 1..8 -> 'A'..'H'; any other digit -> '?'.
char phase_letter(int code);

// Expected dosage (0-4) of each genotype at a marker: the number of its homologues whose phase
// code is 2 (any other code, also one outside 0-8, counts as not carrying the allele).
// phase: P1 homologues 1-4 then P2 homologues 5-8. dosage: 36 values.
void marker_genotype_dosages(const std::array<int, 8>& phase, const qtl_genotype_tables& tables,
                             int* dosage);

// Compatibility of one individual with every genotype at every marker: 1 where its score is
// missing (9) or equals the genotype's expected dosage, else 0.
// scores: nm scores of the individual, one per marker (score of marker m at scores[m * stride]);
// dosages: nm x 36 expected dosages; compatibility: nm x 36 (marker-major).
void compatibility_table(int marker_count, const int* scores, long stride, const int* dosages,
                         unsigned char* compatibility);


// Recombination fraction between each marker and the one before (r[0] = 0); markers at the same
// position are taken 0.001 cM apart. positions: nm values in cM, not decreasing.
std::vector<double> recombination_fractions(const std::vector<double>& positions);
