// Formatting and writing of the simulated family's input files and truth files.
#include "cross_files.h"
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "plain_text.h"

namespace {

// Formats the values by printf rules into a 256-byte stack buffer, then appends the character
// count that snprintf reports.
void append(std::string& dst, const char* fmt, auto... values) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, fmt, values...);
    dst.append(buf, static_cast<std::size_t>(n));
}

// One parent's four homologue codes as digits: parent 0 reads phase[0..3] (homologues 1-4) and
// parent 1 reads phase[4..7] (homologues 5-8). For example, codes 2,1,1,2 give "2112".
std::string phase_text(const sim_marker& m, int parent) {
    std::string s;
    for (int k = 0; k < 4; ++k) s += static_cast<char>('0' + m.phase[4 * parent + k]);
    return s;
}

// Returns the indices into f.markers of the markers on a 1-based chromosome, in storage order. The
// result is empty when no marker lies on that chromosome.
std::vector<int> chromosome_markers(const sim_family& f, int chrom) {
    std::vector<int> idx;
    for (std::size_t m = 0; m < f.markers.size(); ++m)
        if (f.markers[m].chrom == chrom) idx.push_back(static_cast<int>(m));
    return idx;
}

// Binary mode keeps the CR LF and LF line ends exactly as built. The stream state after close
// reports both a failed open and a failed write or flush as false.
bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return static_cast<bool>(out);
}

// Builds header columns "\ti1\ti2...\tin"; the result is empty when n is 0.
std::string individual_columns(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) append(s, "\ti%d", i);
    return s;
}

}  // namespace

// The first line is "individuals markers". Each marker line then holds its name, both parents'
// dosages and one digit per individual. For example, dosages 1 and 0 with scores 1, 0 and 9 give
// "c1_m001 1 0 1 0 9".
std::string snp_file_text(const sim_family& f, const std::vector<int>& marker_indices) {
    const int n = f.settings.individuals;
    std::string s;
    append(s, "%d %d\r\n", n, static_cast<int>(marker_indices.size()));
    for (int m : marker_indices) {
        const sim_marker& mk = f.markers[m];
        s += mk.name;
        append(s, " %d %d", mk.p1_dosage, mk.p2_dosage);
        // f.scores is laid out [marker][individual], so marker m's row starts at m*n. Because the
        // indices point into f.markers, a per-chromosome subset still finds the right rows.
        const int* scores = &f.scores[static_cast<std::size_t>(m) * n];
        for (int i = 0; i < n; ++i) {
            s += ' ';
            // Each score is a single digit: a dosage 0-4 or 9 for missing.
            s += static_cast<char>('0' + scores[i]);
        }
        s += "\r\n";
    }
    return s;
}

std::string map_file_text(const sim_family& f, int chrom) {
    const std::vector<int> idx = chromosome_markers(f, chrom);
    std::string s;
    append(s, "%d\r\n", static_cast<int>(idx.size()));
    for (int m : idx) {
        const sim_marker& mk = f.markers[m];
        // The fields are: the name padded or cut to 20 characters, 7 spaces, then the six-wide
        // position. That puts the position in columns 28-33, the P1 phase after two spaces in
        // 36-39, and the P2 phase after one space in 41-44.
        append(s, "%-20.20s       %6.2f  %s %s\r\n", mk.name.c_str(), mk.pos_cm, phase_text(mk, 0).c_str(),
               phase_text(mk, 1).c_str());
    }
    return s;
}

std::string trait_file_text(const sim_family& f) {
    std::string s = "2\r\nT1 T2\r\n";
    for (int i = 0; i < f.settings.individuals; ++i) {
        append(s, "%d", i + 1);
        for (int t = 0; t < 2; ++t) {
            const double v = f.traits[2 * i + t];
            // A missing value is written as a bare "-99" rather than with four decimals.
            s += v == -99.0 ? " -99" : " " + fixed_text(v, 4);
        }
        s += "\r\n";
    }
    return s;
}

std::string truth_markers_text(const sim_family& f) {
    std::string s = "marker\tfile_index\tchrom\tindex\tpos_cM\tp1_dosage\tp2_dosage\tp1_phase\tp2_phase\tclass\t"
                    "dr_alpha\tn_missing\tn_errors\n";
    // The class column repeats the dosages as "P1xP2", for example 1x2; dr_alpha is always written
    // as 0.
    for (const sim_marker& m : f.markers)
        append(s, "%s\t%d\t%d\t%d\t%.2f\t%d\t%d\t%s\t%s\t%dx%d\t0\t%d\t%d\n", m.name.c_str(), m.file_index, m.chrom,
               m.index, m.pos_cm, m.p1_dosage, m.p2_dosage, phase_text(m, 0).c_str(), phase_text(m, 1).c_str(),
               m.p1_dosage, m.p2_dosage, m.n_missing, m.n_errors);
    return s;
}

std::string truth_pairs_text(const sim_family& f) {
    const int n = f.settings.individuals;
    std::string s = "marker1\tmarker2\tchrom\tpos1_cM\tpos2_cM\tdistance_cM\tr_haldane\tobs_r_p1\tobs_r_p2\tobs_r\n";
    for (int c = 1; c <= f.settings.chromosomes; ++c) {
        const std::vector<int> idx = chromosome_markers(f, c);
        // origin[marker][individual][slot]: the homologue each transmitted chromatid carries there
        std::vector<unsigned char> origin(idx.size() * static_cast<std::size_t>(n) * 4);
        for (std::size_t k = 0; k < idx.size(); ++k)
            for (int i = 0; i < n; ++i)
                for (int slot = 0; slot < 4; ++slot)
                    origin[(k * n + i) * 4 + slot] = static_cast<unsigned char>(
                        chromatid_origin(family_chromatid(f, i, c - 1, slot), f.markers[idx[k]].pos_cm));
        for (std::size_t a = 0; a < idx.size(); ++a)
            for (std::size_t b = a + 1; b < idx.size(); ++b) {
                int recombinant[2] = {0, 0};
                for (int i = 0; i < n; ++i)
                    for (int slot = 0; slot < 4; ++slot)
                        if (origin[(a * n + i) * 4 + slot] != origin[(b * n + i) * 4 + slot]) ++recombinant[slot / 2];
                const sim_marker& m1 = f.markers[idx[a]];
                const sim_marker& m2 = f.markers[idx[b]];
                // Each individual carries two chromatids per parent, hence the 2n denominator. For
                // example, n = 100 with 30 recombinant P1 chromatids gives 0.15. The n > 0 test
                // avoids dividing by zero.
                const double r1 = n > 0 ? recombinant[0] / (2.0 * n) : 0.0;
                const double r2 = n > 0 ? recombinant[1] / (2.0 * n) : 0.0;
                // The distance is not negative, because markers are stored in map order and b
                // follows a.
                const double d = m2.pos_cm - m1.pos_cm;
                append(s, "%s\t%s\t%d\t%.2f\t%.2f\t%.2f\t%.6f\t%.6f\t%.6f\t%.6f\n", m1.name.c_str(), m2.name.c_str(), c,
                       m1.pos_cm, m2.pos_cm, d, haldane_recombination(d), r1, r2, 0.5 * (r1 + r2));
            }
    }
    return s;
}

std::string truth_qtl_text(const sim_family& f) {
    const cross_settings& st = f.settings;
    // T1's genetic variance is 0.25 times the sum of the squared effects. Effects 1.0 and 0.6 give
    // 0.25*(1+0.36) = 0.34.
    const double genetic_var = 0.25 * (st.effect_h2 * st.effect_h2 + st.effect_h7 * st.effect_h7);
    // realised heritability: variance of the genetic values over that of the simulated values
    const int n = st.individuals;
    double mg = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        mg += f.t1_genetic[i];
        my += f.trait_values[2 * i];
    }
    // Dividing by 1 when n is 0 leaves both means at 0 instead of dividing by zero.
    mg /= n > 0 ? n : 1;
    my /= n > 0 ? n : 1;
    double vg = 0, vy = 0;
    for (int i = 0; i < n; ++i) {
        vg += (f.t1_genetic[i] - mg) * (f.t1_genetic[i] - mg);
        vy += (f.trait_values[2 * i] - my) * (f.trait_values[2 * i] - my);
    }
    // The two sums share the same denominator, so their ratio is the variance ratio. A zero T1
    // variance yields 0 rather than a division by zero.
    const double h2_realized = vy > 0 ? vg / vy : 0.0;
    // The effects field lists homologues 1 to 8 separated by colons, with nonzero values only at
    // positions 2 and 7. additive_r2 is always 1.0000.
    std::string s = "qtl\ttrait\ttrait_name\tchrom\tpos_cM\tmodel\thomologues\teffects\tgenetic_var\th2_target\t"
                    "noise_sd\th2_realized\tconst\tM2\tM3\tM4\tM6\tM7\tM8\tadditive_r2\n";
    // The additive homologue model with homologues 1 and 5 as references reproduces the 36
    // genotype values exactly: const is the mean (1 and 5 have no effect), M2 and M7 the effects.
    append(s, "1\t1\tT1\t%d\t%.2f\tadditive\t2:7\t0:%g:0:0:0:0:%g:0\t%.6f\t%g\t%.6f\t%.4f\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\t"
              "%.6f\t1.0000\n",
           st.qtl_chrom, st.qtl_pos, st.effect_h2, st.effect_h7, genetic_var, st.heritability, f.noise_sd, h2_realized,
           st.trait_mean, st.effect_h2, 0.0, 0.0, 0.0, st.effect_h7, 0.0);
    return s;
}

std::string truth_qtl_genotypes_text(const sim_family& f) {
    const cross_settings& st = f.settings;
    static const int pairs[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    std::string s = "qtl\ttrait\tgenotype\th1\th2\th3\th4\tvalue\n";
    // The rows run over P1 pairs in the outer loop and P2 pairs shifted by 4 in the inner loop, so
    // 6a+b+1 follows qtl_genotype_number's numbering. For example, a = 0 and b = 3 give genotype 4
    // with homologues 1, 2, 6, 7 and value 1.0+0.6 = 1.6 under the default effects.
    for (int a = 0; a < 6; ++a)
        for (int b = 0; b < 6; ++b) {
            const int h[4] = {pairs[a][0], pairs[a][1], pairs[b][0] + 4, pairs[b][1] + 4};
            double v = 0.0;  // genetic effect over the trait mean
            for (int k : h) v += k == 2 ? st.effect_h2 : k == 7 ? st.effect_h7 : 0.0;
            append(s, "1\t1\t%d\t%d\t%d\t%d\t%d\t%.6f\n", 6 * a + b + 1, h[0], h[1], h[2], h[3], v);
        }
    return s;
}

std::string truth_crossovers_text(const sim_family& f) {
    std::string s = "individual\tparent\tchrom\tmeiosis\tswitch_cM\tcrossovers\tpositions_cM\n";
    for (int i = 0; i < f.settings.individuals; ++i)
        for (int parent = 0; parent < 2; ++parent)
            for (int c = 0; c < f.settings.chromosomes; ++c) {
                // switch_cm is laid out [individual][chromosome][parent]. A bivalent meiosis keeps
                // its initial -1, so a negative value selects "bivalent".
                const double at = f.switch_cm[(static_cast<std::size_t>(i) * f.settings.chromosomes + c) * 2 + parent];
                // Slots 2p and 2p+1 are the two chromatids transmitted by parent p.
                const chromatid& a = family_chromatid(f, i, c, 2 * parent);
                const chromatid& b = family_chromatid(f, i, c, 2 * parent + 1);
                append(s, "%d\tP%d\t%d\t", i + 1, parent + 1, c + 1);
                s += at < 0.0 ? "bivalent\tNA" : "quadrivalent\t" + fixed_text(at, 2);
                append(s, "\t%d\t", static_cast<int>(a.crossovers.size() + b.crossovers.size()));
                // the two chromatids' crossovers, separated by '|'
                for (const chromatid* ch : {&a, &b}) {
                    // P1's crossovers come first, then '|', then the second chromatid's list; for
                    // example "12.30,80.10|" when the second chromatid has none. With no
                    // crossovers at all the field is just "|".
                    if (ch == &b) s += '|';
                    for (std::size_t k = 0; k < ch->crossovers.size(); ++k)
                        s += (k > 0 ? "," : "") + fixed_text(ch->crossovers[k], 2);
                }
                s += '\n';
            }
    return s;
}

std::string truth_lengths_text(const sim_family& f) {
    const int n = f.settings.individuals;
    std::string s = "chrom\tparent\tchromatids\tquadrivalents\tcrossovers\trealized_cM\n";
    for (int c = 0; c < f.settings.chromosomes; ++c) {
        long crossovers[2] = {0, 0};
        int quadrivalents[2] = {0, 0};
        for (int i = 0; i < n; ++i)
            for (int slot = 0; slot < 4; ++slot) {
                crossovers[slot / 2] += static_cast<long>(family_chromatid(f, i, c, slot).crossovers.size());
                // The switch point belongs to the meiosis, not the chromatid, so it is read only
                // at the even slots 0 and 2: once per parent and individual.
                if (slot % 2 == 0)
                    quadrivalents[slot / 2] += f.switch_cm[(static_cast<std::size_t>(i) * f.settings.chromosomes + c) * 2 + slot / 2] >= 0.0;
            }
        // realized length: crossovers per transmitted chromatid, in cM
        const char* names[3] = {"P1", "P2", "both"};
        for (int p = 0; p < 3; ++p) {
            const long x = p < 2 ? crossovers[p] : crossovers[0] + crossovers[1];
            // Each individual gets two chromatids from each parent, or four in total for "both".
            const int chromatids = p < 2 ? 2 * n : 4 * n;
            const int q = p < 2 ? quadrivalents[p] : quadrivalents[0] + quadrivalents[1];
            // The realized length is 100 cM times crossovers per chromatid. For example, 210
            // crossovers over 200 chromatids give 105.00.
            append(s, "%d\t%s\t%d\t%d\t%ld\t%.2f\n", c + 1, names[p], chromatids, q, x,
                   chromatids > 0 ? 100.0 * static_cast<double>(x) / chromatids : 0.0);
        }
    }
    return s;
}

std::string truth_individuals_text(const sim_family& f) {
    const cross_settings& st = f.settings;
    std::string s = "individual\tqtl1_genotype\tT1_genetic\tT1_value\tT1_written\tT2_genetic\tT2_value\tT2_written\n";
    for (int i = 0; i < st.individuals; ++i) {
        // The genotype comes from the true chromatids at the QTL, with the chromosome made
        // 0-based. It is 0 where a parent transmitted one homologue twice.
        append(s, "%d\t%d\t%.6f\t%.4f\t", i + 1, family_genotype(f, i, st.qtl_chrom - 1, st.qtl_pos), f.t1_genetic[i],
               f.trait_values[2 * i]);
        s += f.traits[2 * i] == -99.0 ? "-99" : fixed_text(f.traits[2 * i], 4);
        // T2 has no QTL, so its genetic value is always written as 0.
        append(s, "\t%.6f\t%.4f\t", 0.0, f.trait_values[2 * i + 1]);
        s += f.traits[2 * i + 1] == -99.0 ? "-99" : fixed_text(f.traits[2 * i + 1], 4);
        s += '\n';
    }
    return s;
}

std::string truth_inheritance_text(const sim_family& f) {
    const int n = f.settings.individuals;
    std::string s = "marker\tchrom\tpos_cM" + individual_columns(n) + "\n";
    for (const sim_marker& m : f.markers) {
        append(s, "%s\t%d\t%.2f", m.name.c_str(), m.chrom, m.pos_cm);
        // The chromosome index is made 0-based for family_genotype; the column holds the genotype
        // number 1-36, or 0 for double reduction.
        for (int i = 0; i < n; ++i) append(s, "\t%d", family_genotype(f, i, m.chrom - 1, m.pos_cm));
        s += '\n';
    }
    return s;
}

std::string truth_grid_text(const sim_family& f) {
    const int n = f.settings.individuals;
    std::string s = "chrom\tpos_cM" + individual_columns(n) + "\n";
    for (int c = 1; c <= f.settings.chromosomes; ++c)
        for (int p = 0; p <= static_cast<int>(std::floor(f.settings.length_cm)); ++p) {
            append(s, "%d\t%d", c, p);
            for (int i = 0; i < n; ++i) append(s, "\t%d", family_genotype(f, i, c - 1, p));
            s += '\n';
        }
    return s;
}

std::string write_family_files(const sim_family& f, const std::string& stem_path, const std::string& run_note) {
    const std::filesystem::path parent = std::filesystem::path(stem_path).parent_path();
    std::error_code ec;
    // ec absorbs any error without checking it. If the directory cannot be made, the first write
    // fails and its path is returned.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);

    // Marker indices 0..size-1 make the all-marker file list every marker in file order. That same
    // text is written as both .SNPloc and .loc.
    std::vector<int> all(f.markers.size());
    for (std::size_t m = 0; m < all.size(); ++m) all[m] = static_cast<int>(m);
    const std::string snp = snp_file_text(f, all);

    std::vector<std::pair<std::string, std::string>> files = {
        {".SNPloc", snp},
        {".loc", snp},
        {".qua", trait_file_text(f)},
    };
    for (int c = 1; c <= f.settings.chromosomes; ++c) {
        const std::string chr = "_chr" + std::to_string(c);
        files.push_back({chr + ".map", map_file_text(f, c)});
        files.push_back({chr + ".SNPloc", snp_file_text(f, chromosome_markers(f, c))});
    }
    files.push_back({"_truth_markers.tsv", truth_markers_text(f)});
    files.push_back({"_truth_pairs.tsv", truth_pairs_text(f)});
    files.push_back({"_truth_qtl.tsv", truth_qtl_text(f)});
    files.push_back({"_truth_qtl_genotypes.tsv", truth_qtl_genotypes_text(f)});
    files.push_back({"_truth_individuals.tsv", truth_individuals_text(f)});
    files.push_back({"_truth_inheritance.tsv", truth_inheritance_text(f)});
    files.push_back({"_truth_grid.tsv", truth_grid_text(f)});
    files.push_back({"_truth_crossovers.tsv", truth_crossovers_text(f)});
    files.push_back({"_truth_lengths.tsv", truth_lengths_text(f)});
    files.push_back({"_truth_run.txt", run_note});
    // Files are written in list order, stopping at the first failure. Files before it stay written
    // and later ones are not attempted.
    for (const auto& [suffix, text] : files)
        if (!write_text(stem_path + suffix, text)) return stem_path + suffix;
    return {};
}
