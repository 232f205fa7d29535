// Tests of the family simulator: inheritance model, crossovers, file formats, determinism.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <algorithm>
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
