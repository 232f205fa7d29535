// Builds the 36 QTL genotypes, their differences and indicators, and a marker's expected dosages.
#include "qtl_genotype_tables.h"

#include <cmath>

qtl_genotype_tables make_qtl_genotype_tables() {
    // t{} zeroes every table, so indicator holds 1.0 only where set below; for g = 7 (p1 = 1, p2 =
    // 1) the homologues are 1, 3, 5, 7.
    qtl_genotype_tables t{};
    for (int p1 = 0; p1 < 6; ++p1)
        for (int p2 = 0; p2 < 6; ++p2) {
            int g = 6 * p1 + p2;
            t.homologues[g][0] = 1 + qtl_pair_members[p1][0];
            t.homologues[g][1] = 1 + qtl_pair_members[p1][1];
            t.homologues[g][2] = 5 + qtl_pair_members[p2][0];
            t.homologues[g][3] = 5 + qtl_pair_members[p2][1];
            for (int h = 0; h < 4; ++h) t.indicator[g][t.homologues[g][h] - 1] = 1.0;
        }
    for (int a = 0; a < qtl_genotype_count; ++a)
        for (int b = 0; b < qtl_genotype_count; ++b) {
            int shared = 0;
            for (int h = 0; h < 8; ++h)
                if (t.indicator[a][h] == 1.0 && t.indicator[b][h] == 1.0) ++shared;
            // Genotypes 0 (1, 2, 5, 6) and 7 (1, 3, 5, 7) share two homologues, so their
            // difference is 2; a genotype against itself gives 0.
            t.difference[a][b] = 4 - shared;
        }
    return t;
}

char phase_letter(int code) {
    if (code == 0) return 'O';
    if (code >= 1 && code <= 8) return static_cast<char>('A' + code - 1);
    return '?';
}

void marker_genotype_dosages(const std::array<int, 8>& phase, const qtl_genotype_tables& tables,
                             int* dosage) {
    for (int g = 0; g < qtl_genotype_count; ++g) {
        int d = 0;
        for (int h = 0; h < 4; ++h)
            if (phase[tables.homologues[g][h] - 1] == 2) ++d;
        dosage[g] = d;
    }
}

void compatibility_table(int marker_count, const int* scores, long stride, const int* dosages,
                         unsigned char* compatibility) {
    for (int m = 0; m < marker_count; ++m) {
        // With stride ni this walks one individual's column of the marker-major scores; a score of
        // 9 is compatible with every genotype.
        int score = scores[m * stride];
        const int* d = dosages + m * qtl_genotype_count;
        unsigned char* c = compatibility + m * qtl_genotype_count;
        for (int g = 0; g < qtl_genotype_count; ++g) c[g] = (score == 9 || score == d[g]) ? 1 : 0;
    }
}


std::vector<double> recombination_fractions(const std::vector<double>& positions) {
    std::vector<double> r(positions.size(), 0.0);
    for (std::size_t m = 1; m < positions.size(); ++m) {
        double d = positions[m] - positions[m - 1];
        // Zero distance becomes 0.001 so every interval after the first gets a positive fraction;
        // an empty position list gives an empty vector.
        if (d == 0.0) d = 0.001;
        r[m] = haldane_recombination(d);
    }
    return r;
}
