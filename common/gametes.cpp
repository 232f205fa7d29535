// Tetrasomic inheritance of one marker: the parents' homologue codes, the gametes each
// parent transmits (with double reduction), and the offspring dosage classes they give.
#include "gametes.h"

parental_genotype make_parental_genotype(int p1_dosage, int p2_dosage) {
    // The last d homologues of a parent with dosage d carry the allele. A dosage outside
    // 0 to 4 only ever fills all or none of the four places, never beyond them.
    parental_genotype g{};
    for (int h = 0; h < 4; ++h) {
        g[h] = h >= 4 - p1_dosage ? 2 : 1;
        g[4 + h] = h >= 4 - p2_dosage ? 2 : 1;
    }
    return g;
}

gamete_list tetraploid_gametes(int h1, int h2, int h3, int h4, double alpha) {
    struct candidate {
        int first, second;
        double probability;
        bool used;
    };
    const double pair = (1.0 - alpha) / 6.0;
    const double reduced = alpha / 4.0;
    candidate c[10] = {{h1, h2, pair, false}, {h3, h4, pair, false}, {h1, h3, pair, false},
                       {h2, h4, pair, false}, {h2, h3, pair, false}, {h1, h4, pair, false},
                       {h1, h1, reduced, false}, {h2, h2, reduced, false}, {h3, h3, reduced, false},
                       {h4, h4, reduced, false}};
    const int n = alpha > 0.0 ? 10 : 6;

    gamete_list list;
    for (int i = 0; i < n; ++i) {
        if (c[i].used) continue;
        gamete g{c[i].first, c[i].second, c[i].probability};
        for (int j = i + 1; j < n; ++j) {
            if (!c[j].used && c[j].first == g.first && c[j].second == g.second) {
                g.probability += c[j].probability;
                c[j].used = true;
            }
        }
        list.items[list.count++] = g;
    }
    return list;
}

zygote_classes zygote_dosage_classes(const gamete_list& p1, const gamete_list& p2) {
    zygote all[100];
    bool used[100] = {};
    int n = 0;
    for (int a = 0; a < p1.count && a < 10; ++a)
        for (int b = 0; b < p2.count && b < 10; ++b)
            all[n++] = zygote{{p1.items[a].first, p1.items[a].second, p2.items[b].first, p2.items[b].second},
                              p1.items[a].probability * p2.items[b].probability};

    // A zygote equals an earlier one when its four codes match, or when its two gametes
    // are the earlier one's two gametes the other way round.
    zygote_classes out;
    for (int i = 0; i < n; ++i) {
        if (used[i]) continue;
        zygote z = all[i];
        for (int j = i + 1; j < n; ++j) {
            if (used[j]) continue;
            const int* q = all[j].codes;
            const bool same = q[0] == z.codes[0] && q[1] == z.codes[1] && q[2] == z.codes[2] && q[3] == z.codes[3];
            const bool swapped =
                q[0] == z.codes[2] && q[1] == z.codes[3] && q[2] == z.codes[0] && q[3] == z.codes[1];
            if (same || swapped) {
                z.probability += all[j].probability;
                used[j] = true;
            }
        }
        out.zygotes[out.zygote_count++] = z;
    }

    for (int i = 0; i < out.zygote_count; ++i) {
        const zygote& z = out.zygotes[i];
        int dosage = 0;
        for (int c : z.codes) dosage += c == 2 ? 1 : 0;
        int k = 0;
        while (k < out.class_count && out.classes[k].dosage != dosage) ++k;
        if (k == out.class_count) out.classes[out.class_count++] = dosage_class{dosage, 0.0};
        out.classes[k].probability += z.probability;
    }
    return out;
}
