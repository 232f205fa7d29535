// Class polynomials of a configuration from the gametes of both parents under bivalent pairing.
#include "class_polynomials.h"

namespace {

// counts[x][y][k]: gamete outcomes of one parent carrying x allele codes 2 at marker i and
// y at marker j, with k recombinant chromosomes; 48 outcomes in all.
struct gamete_counts {
    int counts[3][3][3] = {};
};

gamete_counts gamete_outcomes(const parent_phase& p) {
    // The three pairings of homologues into two bivalents: (1,2 with 3,4), (1,3 with 2,4), (1,4 with 2,3).
    static const int pairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
    gamete_counts g;
    for (const auto& pairing : pairings)
        for (int pick_a = 0; pick_a < 2; ++pick_a)
            for (int pick_b = 0; pick_b < 2; ++pick_b)
                for (int rec_a = 0; rec_a < 2; ++rec_a)
                    for (int rec_b = 0; rec_b < 2; ++rec_b) {
                        // From each bivalent one chromosome: homologue h keeps its marker-i code
                        // and takes its partner's marker-j code when it is recombinant.
                        const int ha = pairing[pick_a], partner_a = pairing[1 - pick_a];
                        const int hb = pairing[2 + pick_b], partner_b = pairing[3 - pick_b];
                        const int ia = p[ha], ja = p[4 + (rec_a ? partner_a : ha)];
                        const int ib = p[hb], jb = p[4 + (rec_b ? partner_b : hb)];
                        const int x = (ia == 2) + (ib == 2);
                        const int y = (ja == 2) + (jb == 2);
                        ++g.counts[x][y][rec_a + rec_b];
                    }
    return g;
}

}  // namespace

class_list class_polynomials(const parent_phase& p1, const parent_phase& p2) {
    const gamete_counts g1 = gamete_outcomes(p1);
    const gamete_counts g2 = gamete_outcomes(p2);

    // Zygote outcomes: every outcome of P1 with every outcome of P2. Only the class (x, y)
    // and the number of recombinant chromosomes matter, so the counts combine directly.
    int m[5][5][5] = {};
    for (int x1 = 0; x1 < 3; ++x1)
        for (int y1 = 0; y1 < 3; ++y1)
            for (int k1 = 0; k1 < 3; ++k1) {
                const int c1 = g1.counts[x1][y1][k1];
                if (c1 == 0) continue;
                for (int x2 = 0; x2 < 3; ++x2)
                    for (int y2 = 0; y2 < 3; ++y2)
                        for (int k2 = 0; k2 < 3; ++k2)
                            m[x1 + x2][y1 + y2][k1 + k2] += c1 * g2.counts[x2][y2][k2];
            }

    class_list list;
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            const int* mk = m[x][y];
            if (mk[0] + mk[1] + mk[2] + mk[3] + mk[4] == 0) continue;
            class_polynomial& c = list.items[list.count++];
            c.x = x;
            c.y = y;
            for (int k = 0; k < 5; ++k) c.m[k] = mk[k];
        }
    return list;
}
