// Tests of the family simulator: inheritance model, crossovers, file formats, determinism.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include "cross_files.h"
#include "cross_model.h"
#include "run_program.h"

namespace {

cross_settings big_family(int individuals, int markers, double missing) {
    cross_settings s;
    s.seed = 11;
    s.individuals = individuals;
    s.chromosomes = 1;
    s.markers = markers;
    s.length_cm = 100.0;
    s.missing = missing;
    s.qtl_chrom = 1;
    s.qtl_pos = 30.0;
    return s;
}

// The P1 and P2 homologue pairs of a genotype number 1-36.
void decode_genotype(int g, int h[4]) {
    static const int pairs[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    h[0] = pairs[(g - 1) / 6][0];
    h[1] = pairs[(g - 1) / 6][1];
    h[2] = pairs[(g - 1) % 6][0] + 4;
    h[3] = pairs[(g - 1) % 6][1] + 4;
}

}  // namespace

TEST(SimulatedFamily, OffspringDosagesSegregateAsTheParentalDosagesPredict) {
    // Expected offspring dosage frequencies without double reduction, worked out by hand from
    // the gametes: simplex 1/2 0 + 1/2 1; duplex 1/6, 4/6, 1/6; and their combinations.
    const std::map<std::pair<int, int>, std::vector<double>> expected = {
        {{1, 0}, {1. / 2, 1. / 2, 0, 0, 0}},
        {{0, 1}, {1. / 2, 1. / 2, 0, 0, 0}},
        {{2, 0}, {1. / 6, 4. / 6, 1. / 6, 0, 0}},
        {{0, 2}, {1. / 6, 4. / 6, 1. / 6, 0, 0}},
        {{1, 1}, {1. / 4, 1. / 2, 1. / 4, 0, 0}},
        {{2, 1}, {1. / 12, 5. / 12, 5. / 12, 1. / 12, 0}},
        {{1, 2}, {1. / 12, 5. / 12, 5. / 12, 1. / 12, 0}},
        {{2, 2}, {1. / 36, 8. / 36, 18. / 36, 8. / 36, 1. / 36}},
        {{3, 0}, {0, 1. / 2, 1. / 2, 0, 0}},
    };
    const int n = 3000;
    const sim_family f = simulate_family(big_family(n, 60, 0.0));
    int checked = 0;
    for (std::size_t m = 0; m < f.markers.size(); ++m) {
        const auto it = expected.find({f.markers[m].p1_dosage, f.markers[m].p2_dosage});
        if (it == expected.end()) continue;
        int counts[5] = {0, 0, 0, 0, 0};
        for (int i = 0; i < n; ++i) {
            const int d = f.scores[m * n + i];
            ASSERT_TRUE(d >= 0 && d <= 4) << f.markers[m].name;
            ++counts[d];
        }
        for (int d = 0; d < 5; ++d)  // 4 standard errors at most
            EXPECT_NEAR(counts[d] / double(n), it->second[d], 0.037) << f.markers[m].name << " dosage " << d;
        ++checked;
    }
    EXPECT_GE(checked, 40);
}

TEST(SimulatedFamily, ParentalDosagesAreAMixDominatedBySimplexAndDuplex) {
    const sim_family f = simulate_family(big_family(10, 1000, 0.0));
    int simplex_or_duplex = 0, monomorphic = 0, both_parents = 0;
    for (const sim_marker& m : f.markers) {
        int p1 = 0, p2 = 0;
        for (int k = 0; k < 4; ++k) {
            p1 += m.phase[k] == 2;
            p2 += m.phase[4 + k] == 2;
        }
        ASSERT_EQ(p1, m.p1_dosage);  // the phase agrees with the dosage
        ASSERT_EQ(p2, m.p2_dosage);
        if (m.p1_dosage <= 2 && m.p2_dosage <= 2) ++simplex_or_duplex;
        if (m.p1_dosage == m.p2_dosage && (m.p1_dosage == 0 || m.p1_dosage == 4)) ++monomorphic;
        if (m.p1_dosage > 0 && m.p2_dosage > 0) ++both_parents;
    }
    EXPECT_GT(simplex_or_duplex, 800);
    EXPECT_EQ(monomorphic, 0);
    EXPECT_GT(both_parents, 150);
    EXPECT_LT(both_parents, 500);
}

TEST(Meiosis, RecombinationFollowsHaldaneAndPairsFormBivalents) {
    sim_random g = make_random(5, 99);
    const int meioses = 20000;
    const double distances[] = {5, 20, 50, 100};
    // 0.5 (1 - exp(-0.02 d)) by hand
    const double haldane[] = {0.047581, 0.164840, 0.316060, 0.432332};
    int recombinant[4] = {0, 0, 0, 0};
    int pair_count[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < meioses; ++k) {
        chromatid gamete[2];
        simulate_meiosis(g, 5, 200.0, gamete);
        for (const chromatid& c : gamete) {
            for (int j = 0; j < 4; ++j) recombinant[j] += chromatid_origin(c, 0.0) != chromatid_origin(c, distances[j]);
        }
        for (double pos : {0.0, 77.7, 199.0}) {
            const int a = chromatid_origin(gamete[0], pos), b = chromatid_origin(gamete[1], pos);
            ASSERT_NE(a, b);  // no double reduction
            ASSERT_TRUE(a >= 5 && a <= 8 && b >= 5 && b <= 8);
        }
        // the P2 pair index of the transmitted pair at 120 cM
        ++pair_count[(qtl_genotype_number(1, 2, chromatid_origin(gamete[0], 120.0), chromatid_origin(gamete[1], 120.0)))];
    }
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(recombinant[j] / (2.0 * meioses), haldane[j], 0.012) << "distance " << distances[j];
    for (int p = 1; p <= 6; ++p) EXPECT_NEAR(pair_count[p] / double(meioses), 1.0 / 6, 0.012) << "pair " << p;
    EXPECT_DOUBLE_EQ(haldane_recombination(50.0), 0.5 * (1.0 - std::exp(-1.0)));
}

// Gamete classes at one position of a quadrivalent meiosis: the six pairs of distinct
// homologues and the four double reductions. Worked out by hand:
// - Within one pair of homologues X-Y (a bivalent, or one segment of the quadrivalent) follow the
//   four chromatids from the centromere: a chiasma swaps a random chromatid on X with a random
//   one on Y. Type k = how many of the two chromatids starting on X lie on Y. Type 0 -> 1;
//   type 1 -> 0, 1, 2 with 1/4, 1/2, 1/4; type 2 -> 1. So P(type 1) after n chiasmata is
//   2/3 (1 - (-1/2)^n), and after a Poisson number with mean 2d (two chiasmata per Morgan)
//   p1(d) = 2/3 (1 - exp(-3d)); types 0 and 2 share the rest.
// - One chromatid from X's centromere and one from Y's both lie on X with probability p1 / 4
//   (type 1, and each the right sister of two); both starting on X lie on X with p(type 0).
// - Double reduction of role A at x: the gamete's two centromeres are each of the six pairs with
//   probability 1/6. At x below the switch s (d1 = x/100, nothing beyond): only centromeres
//   A and B give AA, with p1(d1) / 4. Beyond it (d1 = s/100, d2 = (x - s)/100), A pairs with
//   C: centromeres A, B both on A at s (p1(d1) / 4), then neither moved in A-C (type 0);
//   centromeres C, D both on C at s (p1(d1) / 4), then both moved (type 2); or one of the
//   gamete's chromatids on A and the other on C at s (summed over the four centromere pairs
//   {A or B} x {C or D} this has probability 1), then p1(d2) / 4. In total
//   P(AA) = [p1(d1) (1 - p1(d2)) + p1(d2)] / 24.
// - The homologues take the roles A-D at random, so every homologue is doubled with that
//   probability and each of the six distinct pairs has (1 - 4 P(AA)) / 6.
TEST(Meiosis, QuadrivalentGameteClassesFollowTheirClosedForm) {
    struct gamete_case { double switch_cm, pos_cm; };
    const gamete_case cases[] = {{150.0, 60.0}, {40.0, 140.0}, {0.0, 100.0}, {100.0, 199.0}};
    const auto p1 = [](double d) { return 2.0 / 3.0 * (1.0 - std::exp(-3.0 * d)); };
    sim_random g = make_random(17, 99);
    const int meioses = 60000;
    for (const gamete_case& c : cases) {
        const double d1 = std::min(c.pos_cm, c.switch_cm) / 100.0, d2 = std::max(c.pos_cm - c.switch_cm, 0.0) / 100.0;
        const double doubled = (p1(d1) * (1.0 - p1(d2)) + p1(d2)) / 24.0;
        const double distinct = (1.0 - 4.0 * doubled) / 6.0;
        std::map<std::pair<int, int>, int> counts;
        for (int k = 0; k < meioses; ++k) {
            chromatid gamete[2];
            simulate_quadrivalent(g, 5, 200.0, c.switch_cm, gamete);
            int a = chromatid_origin(gamete[0], c.pos_cm), b = chromatid_origin(gamete[1], c.pos_cm);
            ASSERT_TRUE(a >= 5 && a <= 8 && b >= 5 && b <= 8);
            ++counts[{std::min(a, b), std::max(a, b)}];
        }
        EXPECT_EQ(counts.size(), 10u);
        for (const auto& [pair, n] : counts) {
            const double want = pair.first == pair.second ? doubled : distinct;
            // within 4 standard errors of the frequency
            EXPECT_NEAR(n / double(meioses), want, 4.0 * std::sqrt(want * (1.0 - want) / meioses))
                << "switch " << c.switch_cm << " at " << c.pos_cm << " class " << pair.first << pair.second;
        }
    }
}

TEST(SimulatedFamily, RealizedLengthsCountTheCrossoversDrawn) {
    for (double q : {0.0, 0.6, 1.0}) {
        cross_settings s = big_family(1500, 5, 0.0);
        s.chromosomes = 2;
        s.length_cm = 150.0;
        s.quadrivalents = q;
        const sim_family f = simulate_family(s);
        long drawn[2][2] = {};  // [chromosome][parent]
        int quadrivalents = 0;
        for (int i = 0; i < s.individuals; ++i)
            for (int c = 0; c < 2; ++c)
                for (int slot = 0; slot < 4; ++slot) {
                    const chromatid& ch = family_chromatid(f, i, c, slot);
                    ASSERT_EQ(ch.crossovers.size(), ch.origins.size());
                    for (std::size_t k = 0; k < ch.crossovers.size(); ++k) {
                        // every crossover counted is a change of homologue, inside the chromosome
                        ASSERT_NE(ch.origins[k], k == 0 ? ch.first : ch.origins[k - 1]);
                        ASSERT_TRUE(ch.crossovers[k] > 0.0 && ch.crossovers[k] < 150.0);
                    }
                    drawn[c][slot / 2] += static_cast<long>(ch.crossovers.size());
                    if (slot % 2 == 0) quadrivalents += f.switch_cm[(i * 2 + c) * 2 + slot / 2] >= 0.0;
                }
        EXPECT_NEAR(quadrivalents / (4.0 * s.individuals), q, 0.03) << q;
        // the lengths file: rows chromosome x (P1, P2, both) after the header
        const std::string text = truth_lengths_text(f);
        std::vector<std::string> lines;
        for (std::size_t at = 0, next; at < text.size(); at = next + 1) lines.push_back(text.substr(at, (next = text.find('\n', at)) - at));
        ASSERT_EQ(lines.size(), 7u);
        for (int c = 0; c < 2; ++c)
            for (int p = 0; p < 3; ++p) {
                const long x = p < 2 ? drawn[c][p] : drawn[c][0] + drawn[c][1];
                const int chromatids = (p < 2 ? 2 : 4) * s.individuals;
                const std::string& line = lines[1 + 3 * c + p];
                char want[96];
                std::snprintf(want, sizeof want, "%d\t%s\t%d\t", c + 1, p == 0 ? "P1" : p == 1 ? "P2" : "both", chromatids);
                EXPECT_EQ(line.substr(0, std::strlen(want)), want);
                std::snprintf(want, sizeof want, "\t%ld\t%.2f", x, 100.0 * x / chromatids);
                EXPECT_EQ(line.substr(line.size() - std::strlen(want)), want);
                // one crossover per chromatid and 100 cM, bivalent or quadrivalent: 4 standard
                // errors of a Poisson mean of 1.5 over 6000 chromatids are 0.065
                if (p == 2) {
                    EXPECT_NEAR(x / double(chromatids), 1.5, 0.065) << q;
                }
            }
        // the crossovers file sums to the same counts
        const std::string per_meiosis = truth_crossovers_text(f);
        long listed = 0;
        for (std::size_t at = per_meiosis.find('\n') + 1; at < per_meiosis.size(); at = per_meiosis.find('\n', at) + 1) {
            std::size_t field = at;
            for (int k = 0; k < 5; ++k) field = per_meiosis.find('\t', field) + 1;
            listed += std::atol(per_meiosis.c_str() + field);
        }
        EXPECT_EQ(listed, drawn[0][0] + drawn[0][1] + drawn[1][0] + drawn[1][1]);
    }
}

TEST(SimulatedFamily, ScoringErrorsMoveAScoreOneDosage) {
    cross_settings s = big_family(2000, 10, 0.0);
    s.errors = 0.05;
    const sim_family f = simulate_family(s);
    long errors = 0, counted = 0;
    for (std::size_t m = 0; m < f.markers.size(); ++m) {
        for (int i = 0; i < s.individuals; ++i) {
            const int diff = std::abs(f.scores[m * s.individuals + i] - true_dosage(f, i, f.markers[m]));
            ASSERT_LE(diff, 1);
            errors += diff;
        }
        counted += f.markers[m].n_errors;
    }
    EXPECT_EQ(errors, counted);
    EXPECT_NEAR(errors / (10.0 * s.individuals), 0.05, 0.006);
}

TEST(SimulatedFamily, ScoresGenotypesAndTraitAgreeWithTheTruth) {
    const int n = 3000;
    cross_settings s = big_family(n, 20, 0.02);
    s.trait_missing = 0.05;
    const sim_family f = simulate_family(s);
    long missing = 0;
    for (std::size_t m = 0; m < f.markers.size(); ++m) {
        const sim_marker& mk = f.markers[m];
        int n_missing = 0;
        for (int i = 0; i < n; ++i) {
            const int score = f.scores[m * n + i];
            if (score == 9) {
                ++n_missing;
                continue;
            }
            // the score is the number of scored alleles on the four homologues of the true genotype
            int h[4];
            decode_genotype(family_genotype(f, i, 0, mk.pos_cm), h);
            int dosage = 0;
            for (int k : h) dosage += mk.phase[k - 1] == 2;
            ASSERT_EQ(score, dosage) << mk.name << " individual " << i + 1;
        }
        EXPECT_EQ(n_missing, mk.n_missing);
        missing += n_missing;
    }
    EXPECT_NEAR(missing / (20.0 * n), 0.02, 0.004);

    // T1 carries +1 for homologue 2 and +0.6 for homologue 7 at the QTL; T2 has no QTL.
    double sum[2][2] = {}, cnt[2][2] = {};
    int written_missing = 0;
    for (int i = 0; i < n; ++i) {
        int h[4];
        decode_genotype(family_genotype(f, i, 0, 30.0), h);
        const int has2 = h[0] == 2 || h[1] == 2;
        EXPECT_DOUBLE_EQ(f.t1_genetic[i], (has2 ? 1.0 : 0.0) + ((h[2] == 7 || h[3] == 7) ? 0.6 : 0.0));
        for (int t = 0; t < 2; ++t) {
            sum[t][has2] += f.trait_values[2 * i + t];
            cnt[t][has2] += 1;
            if (f.traits[2 * i + t] == -99.0) ++written_missing;
            else EXPECT_EQ(f.traits[2 * i + t], f.trait_values[2 * i + t]);
        }
    }
    EXPECT_NEAR(sum[0][1] / cnt[0][1] - sum[0][0] / cnt[0][0], 1.0, 0.1);
    EXPECT_NEAR(sum[1][1] / cnt[1][1] - sum[1][0] / cnt[1][0], 0.0, 0.1);
    EXPECT_NEAR(written_missing / (2.0 * n), 0.05, 0.01);
}

TEST(SimulatedFamily, SameSeedSameFamilyOtherSeedOtherFamily) {
    cross_settings s = big_family(50, 15, 0.02);
    s.chromosomes = 2;
    const sim_family a = simulate_family(s), b = simulate_family(s);
    std::vector<int> all(a.markers.size());
    for (std::size_t m = 0; m < all.size(); ++m) all[m] = static_cast<int>(m);
    EXPECT_EQ(snp_file_text(a, all), snp_file_text(b, all));
    EXPECT_EQ(trait_file_text(a), trait_file_text(b));
    EXPECT_EQ(map_file_text(a, 2), map_file_text(b, 2));
    EXPECT_EQ(truth_pairs_text(a), truth_pairs_text(b));
    s.seed = 12;
    const sim_family c = simulate_family(s);
    EXPECT_NE(snp_file_text(a, all), snp_file_text(c, all));
    EXPECT_NE(trait_file_text(a), trait_file_text(c));
}

TEST(CrossFiles, ExactColumnsOfTheInputFiles) {
    // A hand-made family: 3 individuals, one marker with a name longer than 20 characters.
    sim_family f;
    f.settings.individuals = 3;
    f.settings.chromosomes = 1;
    sim_marker m;
    m.name = "a_rather_long_marker_name";
    m.chrom = 1;
    m.index = 1;
    m.file_index = 1;
    m.pos_cm = 12.5;
    m.p1_dosage = 1;
    m.p2_dosage = 2;
    m.phase = {1, 2, 1, 1, 1, 1, 2, 2};
    f.markers = {m};
    f.scores = {0, 3, 9};
    f.traits = {10.25, -99.0, 9.0, 8.123456, -99.0, 7.0};

    EXPECT_EQ(snp_file_text(f, {0}), "3 1\r\na_rather_long_marker_name 1 2 0 3 9\r\n");
    // name cut to 20 in columns 1-20, 7 blanks, F6.2 in 28-33, 2 blanks, phases in 36-39 and 41-44
    EXPECT_EQ(map_file_text(f, 1), "1\r\na_rather_long_marker        12.50  1211 1122\r\n");
    EXPECT_EQ(trait_file_text(f), "2\r\nT1 T2\r\n1 10.2500 -99\r\n2 9.0000 8.1235\r\n3 -99 7.0000\r\n");
}

TEST(SimulateCrossTool, WritesEveryFileAndRejectsBadArguments) {
    const std::string dir = make_temp_dir("simulate_cross");
    const std::string bin = std::string(SUITE_BIN_DIR) + "/simulate_cross";
    const std::string cmd = bin + " --out " + dir + "/sub/fam --seed 3 --individuals 30 --chromosomes 2 --markers 6"
                                  " --length 80 --missing 0.02 --qtl-chrom 2 --qtl-pos 41.5 > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* suffix : {".SNPloc", ".loc", ".qua", "_chr1.map", "_chr2.map", "_chr1.SNPloc", "_chr2.SNPloc",
                               "_truth_markers.tsv", "_truth_pairs.tsv", "_truth_qtl.tsv"})
        EXPECT_TRUE(file_exists(dir + "/sub/fam" + suffix)) << suffix;
    const std::string snp = read_file(dir + "/sub/fam.SNPloc");
    EXPECT_EQ(snp.substr(0, 7), "30 12\r\n");
    EXPECT_EQ(read_file(dir + "/sub/fam.loc"), snp);
    EXPECT_EQ(read_file(dir + "/sub/fam_chr2.SNPloc").substr(0, 6), "30 6\r\n");
    // 6 markers per chromosome: 15 pairs on each, and a header
    const std::string pairs = read_file(dir + "/sub/fam_truth_pairs.tsv");
    EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '\n'), 31);
    EXPECT_NE(read_file(dir + "/sub/fam_truth_qtl.tsv").find("\tT1\t2\t41.50\tadditive\t"), std::string::npos);

    for (const char* bad : {"--seed 3", "--out x --markers 0", "--out x --missing 1.5", "--out x --qtl-chrom 3",
                            "--out x --length 100 --qtl-pos 120", "--out x --individuals ten", "--out x --bogus 1"}) {
        const std::string c = bin + " " + bad + " > /dev/null 2>&1";
        const int rc = std::system(c.c_str());
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << bad;
    }
}

TEST(SimulateCrossTool, BivalentFamiliesAreAsBeforeQuadrivalentsExisted) {
    // The example family was made before quadrivalents and scoring errors could be asked for:
    // its command, with --quadrivalents 0 and --errors 0, still writes the same files.
    const std::string examples =
        (std::filesystem::path(FIXTURE_DIR).parent_path().parent_path().parent_path() / "examples").string();
    const std::string dir = make_temp_dir("simulate_cross_example");
    const std::string cmd = std::string(SUITE_BIN_DIR) + "/simulate_cross --out " + dir +
                            "/example --seed 2024 --individuals 120 --chromosomes 2 --markers 25 --length 100"
                            " --missing 0.02 --trait-missing 0.02 --qtl-chrom 1 --qtl-pos 42.5 --quadrivalents 0"
                            " --errors 0 > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* suffix : {".SNPloc", ".qua", "_chr1.map", "_chr2.SNPloc", "_truth_markers.tsv", "_truth_pairs.tsv",
                               "_truth_individuals.tsv", "_truth_inheritance.tsv", "_truth_grid.tsv"})
        EXPECT_EQ(read_file(dir + "/example" + suffix), read_file(examples + "/example" + suffix)) << suffix;
}
