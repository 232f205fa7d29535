// A simulated full-sib family of two autotetraploid parents: markers with parental dosages and
// phases, bivalent or quadrivalent meioses with Haldane crossovers, offspring scores (with
// scoring errors if asked) and two traits.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "map_function.h"
#include "sim_random.h"

struct cross_settings {
    std::uint64_t seed = 1;
    int individuals = 100;
    int chromosomes = 1;
    int markers = 20;            // per chromosome
    double length_cm = 100.0;    // of every chromosome; first marker at 0, last at the end
    double missing = 0.0;        // fraction of offspring scores set to missing (9)
    double errors = 0.0;         // fraction of offspring scores one dosage off the true one
    double quadrivalents = 0.0;  // share of meioses (per parent and chromosome) forming a quadrivalent
    double trait_missing = 0.0;  // fraction of trait values set to missing (-99)
    int qtl_chrom = 1;           // 1-based
    double qtl_pos = 50.0;       // cM
    // Trait T1: additive effects of homologues 2 (of P1) and 7 (of P2) over `trait_mean`,
    // with normal noise sized for the heritability; T2: the mean plus unit normal noise.
    double effect_h2 = 1.0;
    double effect_h7 = 0.6;
    double trait_mean = 10.0;
    double heritability = 0.5;
};

struct sim_marker {
    std::string name;
    int chrom = 0;        // 1-based
    int index = 0;        // rank on its chromosome, 1-based
    int file_index = 0;   // line in the all-marker file, 1-based
    double pos_cm = 0.0;  // rounded to 0.01 cM, as the map shows it
    int p1_dosage = 0;
    int p2_dosage = 0;
    std::array<int, 8> phase{};  // homologues 1-8: 2 carries the scored allele, 1 does not
    int n_missing = 0;
    int n_errors = 0;
};

// One chromatid transmitted by a parent: it starts on `first` (a homologue number 1-8) and
// carries origins[k] after crossovers[k].
struct chromatid {
    int first = 0;
    std::vector<double> crossovers;  // cM, increasing
    std::vector<int> origins;        // [crossovers]: the homologue after each crossover
};

// The homologue a chromatid carries at a position.
int chromatid_origin(const chromatid& c, double pos_cm);

// One meiosis of a parent for one chromosome: its four homologues (first_homologue .. +3) pair
// at random into two bivalents and the gamete takes one chromatid of each, with crossovers at
// the rate of one per 100 cM (Haldane). gamete[0] comes from the bivalent of first_homologue.
void simulate_meiosis(sim_random& g, int first_homologue, double length_cm, chromatid gamete[2]);

// One meiosis in which the four homologues form a quadrivalent: from the chromosome's start (its
// centromere) to `switch_cm` they pair as A-B and C-D, beyond it as A-C and B-D (A-D a random
// labelling of the four). Chiasmata fall within each pair of each segment at two per 100 cM
// (Haldane), each between a random chromatid of either homologue, so that every chromatid has
// one crossover per 100 cM; two of the four centromeres, chosen at random, go to the gamete's
// pole, which takes a random chromatid of each. Double reduction arises where both carry
// sister segments.
void simulate_quadrivalent(sim_random& g, int first_homologue, double length_cm, double switch_cm,
                           chromatid gamete[2]);

// QTL genotype number 1-36 of P1 homologues a, b (1-4) and P2 homologues c, d (5-8), any order:
// P1 pair index outer over (1,2) (1,3) (1,4) (2,3) (2,4) (3,4), P2 pair inner over (5,6) ... (7,8);
// 0 when a parent transmitted one homologue twice (double reduction).
int qtl_genotype_number(int a, int b, int c, int d);


struct sim_family {
    cross_settings settings;
    std::vector<sim_marker> markers;   // chromosome by chromosome, in map order = file order
    // [individual][chromosome][4]: P1's two chromatids, then P2's two.
    std::vector<chromatid> chromatids;
    // [individual][chromosome][2]: P1's and P2's pairing switch point of a quadrivalent (cM),
    // -1 for a bivalent meiosis.
    std::vector<double> switch_cm;
    std::vector<int> scores;           // [marker][individual], 9 = missing
    std::vector<double> t1_genetic;    // [individual]: the QTL effects the individual carries
    std::vector<double> trait_values;  // [individual][2]: T1, T2 as simulated
    std::vector<double> traits;        // [individual][2]: T1, T2 as written (-99 = missing)
    double noise_sd = 0.0;             // of T1
};

const chromatid& family_chromatid(const sim_family& f, int individual, int chrom, int slot);
// True QTL genotype number of an individual at a position of a chromosome (0-based indices).
int family_genotype(const sim_family& f, int individual, int chrom, double pos_cm);
// True dosage of an individual at a marker, before scores are set missing.
int true_dosage(const sim_family& f, int individual, const sim_marker& m);
// Fractions of P1's and of P2's transmitted chromatids that recombine between two positions.
void observed_recombination(const sim_family& f, int chrom, double pos1, double pos2, double& r_p1, double& r_p2);

// The whole family for the settings (checked by the caller).
sim_family simulate_family(const cross_settings& s);
