// Tetrasomic inheritance of one marker: parental homologue codes, gametes, offspring dosage classes.
#pragma once
#include <array>

// Phase codes of homologues 1-4 (P1) and 5-8 (P2): 2 carries the scored allele, 1 does not.
using parental_genotype = std::array<int, 8>;

struct gamete {
    int first, second;     // phase codes of the two homologues
    double probability;
};
struct gamete_list {
    int count = 0;
    gamete items[10];
};
struct zygote {
    int codes[4];          // P1 first, P1 second, P2 first, P2 second
    double probability;
};
struct dosage_class {
    int dosage;
    double probability;
};
struct zygote_classes {
    int zygote_count = 0;
    zygote zygotes[100];
    int class_count = 0;
    dosage_class classes[5];
};

// Dosages 0 to 4: the last d homologues of each parent carry the allele.
parental_genotype make_parental_genotype(int p1_dosage, int p2_dosage);
// Distinct gametes in first-appearance order; alpha is the double-reduction rate.
gamete_list tetraploid_gametes(int h1, int h2, int h3, int h4, double alpha);
// Merged zygotes and expected dosage classes, both in first-appearance order.
zygote_classes zygote_dosage_classes(const gamete_list& p1, const gamete_list& p2);
