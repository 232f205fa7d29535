// Simulation of an autotetraploid full-sib family: map, parental genotypes, meioses, scores, traits.
#include "cross_model.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Independent random streams, so that e.g. a different missing fraction leaves the genotypes alone.
enum stream_id : std::uint64_t { s_map = 1, s_parents = 2, s_meioses = 3, s_missing = 4, s_traits = 5,
                                 s_trait_missing = 6, s_quadrivalents = 7, s_errors = 8 };

// Parental dosage classes (P1 x P2) with their weights in percent: mostly simplex and duplex
// markers segregating from one or both parents, and a few triplex ones.
struct dosage_class { int p1, p2, weight; };
constexpr dosage_class dosage_mix[] = {
    {1, 0, 25}, {0, 1, 17}, {2, 0, 11}, {0, 2, 8}, {1, 1, 6}, {1, 2, 7}, {2, 1, 6}, {2, 2, 6},
    {3, 0, 3},  {0, 3, 2},  {3, 1, 3},  {1, 3, 3}, {2, 3, 1}, {3, 2, 1}, {3, 3, 1},
};

void choose_dosages(sim_random& g, int& p1, int& p2) {
    int total = 0;
    for (const auto& c : dosage_mix) total += c.weight;
    int pick = next_below(g, total);
    for (const auto& c : dosage_mix) {
        if (pick < c.weight) {
            p1 = c.p1;
            p2 = c.p2;
            return;
        }
        pick -= c.weight;
    }
}

// codes[4]: `dosage` of the four homologues, chosen at random, carry the scored allele (2).
void random_phase(sim_random& g, int dosage, int* codes) {
    int order[4] = {0, 1, 2, 3};
    for (int k = 3; k > 0; --k) std::swap(order[k], order[next_below(g, k + 1)]);
    for (int k = 0; k < 4; ++k) codes[k] = 1;
    for (int k = 0; k < dosage; ++k) codes[order[k]] = 2;
}

// Positions of m markers over [0, length]: even spacing with random jitter, ends fixed,
// rounded to 0.01 cM.
std::vector<double> place_markers(sim_random& g, int m, double length) {
    std::vector<double> pos(m, 0.0);
    if (m > 1) {
        const double spacing = length / (m - 1);
        for (int k = 0; k < m; ++k) {
            double p = spacing * k;
            if (k > 0 && k < m - 1) p += spacing * 0.7 * (next_uniform(g) - 0.5);
            pos[k] = std::round(p * 100.0) / 100.0;
        }
        std::sort(pos.begin(), pos.end());
    }
    return pos;
}

int pair_index(int a, int b) {  // a < b, both 1-4
    static const int table[4][4] = {{0, 1, 2, 3}, {0, 0, 4, 5}, {0, 0, 0, 6}, {0, 0, 0, 0}};
    return table[a - 1][b - 1];
}

std::string marker_name(int chrom, int index, int markers) {
    char buf[48];
    const int width = markers > 999 ? (markers > 9999 ? 5 : 4) : 3;
    std::snprintf(buf, sizeof buf, "c%d_m%0*d", chrom, width, index);
    return buf;
}

}  // namespace


int chromatid_origin(const chromatid& c, double pos_cm) {
    const auto switches = std::lower_bound(c.crossovers.begin(), c.crossovers.end(), pos_cm) - c.crossovers.begin();
    return switches == 0 ? c.first : c.origins[switches - 1];
}

void simulate_meiosis(sim_random& g, int first_homologue, double length_cm, chromatid gamete[2]) {
    const int h = first_homologue;
    const int partner = h + 1 + next_below(g, 3);
    int rest[2], n = 0;
    for (int k = h + 1; k < h + 4; ++k)
        if (k != partner) rest[n++] = k;
    const int bivalents[2][2] = {{h, partner}, {rest[0], rest[1]}};
    for (int b = 0; b < 2; ++b) {
        chromatid& c = gamete[b];
        const int start = next_below(g, 2);
        c.first = bivalents[b][start];
        c.crossovers.clear();
        c.origins.clear();
        for (double x = next_exponential(g, 100.0); x < length_cm; x += next_exponential(g, 100.0)) {
            c.crossovers.push_back(x);
            c.origins.push_back(bivalents[b][(start + static_cast<int>(c.crossovers.size())) % 2]);
        }
    }
}

void simulate_quadrivalent(sim_random& g, int first_homologue, double length_cm, double switch_cm,
                           chromatid gamete[2]) {
    // homologue[role]: roles A, B, C, D = 0..3 in a random order of the four homologues
    int homologue[4];
    for (int k = 0; k < 4; ++k) homologue[k] = first_homologue + k;
    for (int k = 3; k > 0; --k) std::swap(homologue[k], homologue[next_below(g, k + 1)]);
    // chiasmata (position, role, role) of both segments, in order along the chromosome
    struct chiasma { double pos; int x, y; };
    std::vector<chiasma> chiasmata;
    const int pairs[2][2][2] = {{{0, 1}, {2, 3}}, {{0, 2}, {1, 3}}};
    const double from[2] = {0.0, switch_cm}, to[2] = {switch_cm, length_cm};
    for (int seg = 0; seg < 2; ++seg)
        for (const auto& pair : pairs[seg])
            for (double x = from[seg] + next_exponential(g, 50.0); x < to[seg]; x += next_exponential(g, 50.0))
                chiasmata.push_back({x, pair[0], pair[1]});
    std::sort(chiasmata.begin(), chiasmata.end(), [](const chiasma& a, const chiasma& b) { return a.pos < b.pos; });
    // strand[2 * role + sister] lies on the axis of homologue axis[...] at the current position;
    // a chiasma between the axes x and y swaps the rest of one strand on each.
    int axis[8];
    chromatid strand[8];
    for (int k = 0; k < 8; ++k) {
        axis[k] = k / 2;
        strand[k].first = homologue[k / 2];
    }
    for (const chiasma& c : chiasmata) {
        int on_x[2], on_y[2], nx = 0, ny = 0;
        for (int k = 0; k < 8; ++k) {
            if (axis[k] == c.x) on_x[nx++] = k;
            if (axis[k] == c.y) on_y[ny++] = k;
        }
        const int a = on_x[next_below(g, 2)], b = on_y[next_below(g, 2)];
        std::swap(axis[a], axis[b]);
        for (int k : {a, b}) {
            strand[k].crossovers.push_back(c.pos);
            strand[k].origins.push_back(homologue[axis[k]]);
        }
    }
    // the gamete's two centromeres: one of the six pairs of roles
    static const int centromere_pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    const int* chosen = centromere_pairs[next_below(g, 6)];
    for (int b = 0; b < 2; ++b) gamete[b] = strand[2 * chosen[b] + next_below(g, 2)];
}

int qtl_genotype_number(int a, int b, int c, int d) {
    if (a == b || c == d) return 0;
    if (a > b) std::swap(a, b);
    if (c > d) std::swap(c, d);
    return 6 * (pair_index(a, b) - 1) + pair_index(c - 4, d - 4);
}

const chromatid& family_chromatid(const sim_family& f, int individual, int chrom, int slot) {
    return f.chromatids[(static_cast<std::size_t>(individual) * f.settings.chromosomes + chrom) * 4 + slot];
}

int family_genotype(const sim_family& f, int individual, int chrom, double pos_cm) {
    int h[4];
    for (int slot = 0; slot < 4; ++slot) h[slot] = chromatid_origin(family_chromatid(f, individual, chrom, slot), pos_cm);
    return qtl_genotype_number(h[0], h[1], h[2], h[3]);
}

int true_dosage(const sim_family& f, int individual, const sim_marker& m) {
    int dosage = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const int h = chromatid_origin(family_chromatid(f, individual, m.chrom - 1, slot), m.pos_cm);
        dosage += m.phase[h - 1] == 2 ? 1 : 0;
    }
    return dosage;
}

void observed_recombination(const sim_family& f, int chrom, double pos1, double pos2, double& r_p1, double& r_p2) {
    int recombinant[2] = {0, 0};
    const int n = f.settings.individuals;
    for (int i = 0; i < n; ++i)
        for (int slot = 0; slot < 4; ++slot) {
            const chromatid& c = family_chromatid(f, i, chrom, slot);
            if (chromatid_origin(c, pos1) != chromatid_origin(c, pos2)) ++recombinant[slot / 2];
        }
    r_p1 = n > 0 ? recombinant[0] / (2.0 * n) : 0.0;
    r_p2 = n > 0 ? recombinant[1] / (2.0 * n) : 0.0;
}

sim_family simulate_family(const cross_settings& s) {
    sim_family f;
    f.settings = s;
    const int n = s.individuals;

    sim_random map_g = make_random(s.seed, s_map);
    sim_random parent_g = make_random(s.seed, s_parents);
    for (int c = 1; c <= s.chromosomes; ++c) {
        const std::vector<double> pos = place_markers(map_g, s.markers, s.length_cm);
        for (int k = 0; k < s.markers; ++k) {
            sim_marker m;
            m.name = marker_name(c, k + 1, s.markers);
            m.chrom = c;
            m.index = k + 1;
            m.file_index = static_cast<int>(f.markers.size()) + 1;
            m.pos_cm = pos[k];
            choose_dosages(parent_g, m.p1_dosage, m.p2_dosage);
            random_phase(parent_g, m.p1_dosage, &m.phase[0]);
            random_phase(parent_g, m.p2_dosage, &m.phase[4]);
            f.markers.push_back(m);
        }
    }

    // Whether a meiosis forms a quadrivalent, and where its pairing switches, come from a stream
    // of their own, drawn only when quadrivalents are asked for: bivalent families stay as they were.
    sim_random meiosis_g = make_random(s.seed, s_meioses);
    sim_random quadrivalent_g = make_random(s.seed, s_quadrivalents);
    f.chromatids.resize(static_cast<std::size_t>(n) * s.chromosomes * 4);
    f.switch_cm.assign(static_cast<std::size_t>(n) * s.chromosomes * 2, -1.0);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < s.chromosomes; ++c) {
            const std::size_t meiosis = static_cast<std::size_t>(i) * s.chromosomes + c;
            chromatid* slots = &f.chromatids[meiosis * 4];
            for (int parent = 0; parent < 2; ++parent) {
                const bool quadrivalent = s.quadrivalents > 0.0 && next_uniform(quadrivalent_g) < s.quadrivalents;
                if (quadrivalent) {
                    const double at = s.length_cm * next_uniform(quadrivalent_g);
                    f.switch_cm[meiosis * 2 + parent] = at;
                    simulate_quadrivalent(meiosis_g, 1 + 4 * parent, s.length_cm, at, slots + 2 * parent);
                } else {
                    simulate_meiosis(meiosis_g, 1 + 4 * parent, s.length_cm, slots + 2 * parent);
                }
            }
        }

    // A scoring error moves a score one dosage up or down (at random where both are possible).
    sim_random missing_g = make_random(s.seed, s_missing);
    sim_random error_g = make_random(s.seed, s_errors);
    f.scores.resize(f.markers.size() * static_cast<std::size_t>(n));
    for (std::size_t m = 0; m < f.markers.size(); ++m)
        for (int i = 0; i < n; ++i) {
            int score = true_dosage(f, i, f.markers[m]);
            const bool error = s.errors > 0.0 && next_uniform(error_g) < s.errors;
            if (error) score = score == 0 ? 1 : score == 4 ? 3 : score + (next_below(error_g, 2) == 0 ? -1 : 1);
            if (next_uniform(missing_g) < s.missing) {
                score = 9;
                ++f.markers[m].n_missing;
            } else if (error) {
                ++f.markers[m].n_errors;
            }
            f.scores[m * n + i] = score;
        }

    // T1's genetic variance: each homologue is transmitted with probability 1/2.
    const double genetic_var = 0.25 * (s.effect_h2 * s.effect_h2 + s.effect_h7 * s.effect_h7);
    f.noise_sd = std::sqrt(genetic_var * (1.0 - s.heritability) / s.heritability);
    sim_random trait_g = make_random(s.seed, s_traits);
    sim_random trait_missing_g = make_random(s.seed, s_trait_missing);
    f.t1_genetic.resize(n);
    f.trait_values.resize(static_cast<std::size_t>(n) * 2);
    f.traits.resize(static_cast<std::size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        double g = 0.0;
        for (int slot = 0; slot < 4; ++slot) {
            const int h = chromatid_origin(family_chromatid(f, i, s.qtl_chrom - 1, slot), s.qtl_pos);
            if (h == 2) g += s.effect_h2;
            if (h == 7) g += s.effect_h7;
        }
        f.t1_genetic[i] = g;
        f.trait_values[2 * i] = s.trait_mean + g + f.noise_sd * next_normal(trait_g);
        f.trait_values[2 * i + 1] = s.trait_mean + next_normal(trait_g);
        for (int t = 0; t < 2; ++t)
            f.traits[2 * i + t] = next_uniform(trait_missing_g) < s.trait_missing ? -99.0 : f.trait_values[2 * i + t];
    }
    return f;
}
