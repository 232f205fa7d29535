// qtl_genome end to end on a simulated family of two linkage groups: the LOD of every group,
// position and trait against interval mapping's profiles, the files' columns, the same results
// with one and two threads, traits without evidence, and the stops on bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plain_text.h"
#include "run_program.h"
#include "tsv_table.h"

namespace {

namespace fs = std::filesystem;

// Joins the name onto the directory in the FIXTURE_DIR macro; the fixtures are copied from there
// and never written in place.
std::string fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

// Splits text at newlines and drops one trailing carriage return per line, so files with CRLF
// endings compare like LF ones. A final newline gives no empty last line, and empty text gives no
// lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Copies each view that tsv_fields yields into a string of its own, so the fields stay valid apart
// from the line they came from.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    for (std::string_view f : tsv_fields(line)) fields.emplace_back(f);
    return fields;
}

// A value printed at two decimals, with the sign of a rounded zero dropped.
std::string two_decimals(const std::string& text) { return text == "-0.00" ? "0.00" : text; }

// exit_code stays -1 when the program did not exit normally, for example when a signal ended it.
struct run_output {
    int exit_code = -1;
    std::string out, err;
};

// Runs qtl_genome with arguments in dir (run_program passes none).
run_output run_genome(const std::string& dir, const std::string& arguments, const std::string& environment = "") {
    // The environment text goes right before the binary, so a setting such as OMP_NUM_THREADS=2
    // applies to this one command only. The arguments are left unquoted so the shell splits them
    // into words.
    const std::string command = "cd '" + dir + "' && " + environment + " '" + std::string(SUITE_BIN_DIR) +
                                "/qtl_genome' " + arguments + " > genome.out 2> genome.err";
    const int status = std::system(command.c_str());
    run_output r;
    // WEXITSTATUS is read only after WIFEXITED confirms a normal exit; any other ending gives -1.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(dir + "/genome.out");
    r.err = read_file(dir + "/genome.err");
    // Both capture files are removed, so the next run starts without them and the directory
    // listings compared in the bad-input test are not changed by them.
    fs::remove(dir + "/genome.out");
    fs::remove(dir + "/genome.err");
    return r;
}

// Each test works in its own temporary directory holding the two linkage groups and the trait
// file, and removes it at the end.
std::string family_dir(const std::string& tag) {
    const std::string dir = make_temp_dir(tag);
    for (const char* name : {"fam_chr1.maploc", "fam_chr2.maploc", "fam.qua"}) copy_file(fixture(name), dir);
    return dir;
}

// The trait file comes first and the mapped-genotype files follow, in the order the help shows as
// TRAITS.qua MAPLOC....
const char* const family_files = "fam.qua fam_chr1.maploc fam_chr2.maploc";

// Interval mapping's results of one group: per trait the profile (LOD texts by position) and
// the best position and LOD of its results table.
struct interval_results {
    // Keyed by trait name: the LOD texts of the profile in the order of its rows, which the scan
    // test takes as positions 0, 1, 2... cM.
    std::map<std::string, std::vector<std::string>> profile;
    // Keyed by trait name: the position text and the LOD text from the trait's row of the results
    // table.
    std::map<std::string, std::pair<std::string, std::string>> best;
};

// Runs qtl_interval in the same directory, answering its prompts on standard input with the
// group's stem and then fam, and reads <group>_famLodprof.out by fixed columns.
interval_results run_interval(const std::string& dir, const std::string& group) {
    interval_results r;
    const run_result run = run_program(SUITE_BIN_DIR, "qtl_interval", dir, group + "\nfam\n");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(read_file(dir + "/" + group + "_famLodprof.out"));
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        // A results row starts with the trait number and name. The LOD is read from columns 111 to
        // 117, so the line must be longer than 117 characters. The name comes from columns 6 to 25
        // and the position from columns 28 to 32.
        if (line.size() > 117 && (line.rfind("   1  T1 ", 0) == 0 || line.rfind("   2  T2 ", 0) == 0))
            r.best[std::string(trim_blanks(line.substr(6, 20)))] = {std::string(trim_blanks(line.substr(28, 5))), two_decimals(std::string(trim_blanks(line.substr(111, 7))))};
        // A profile starts at this heading. The trait name is two lines further down, then come
        // rows exactly 18 characters long, whose LOD text starts at column 9.
        if (line != " Profile for trait") continue;
        const std::string name = std::string(trim_blanks(lines[n + 2]));
        // Advancing n here also moves the outer loop past the profile's rows, so they are not
        // parsed again as results rows.
        for (n += 3; n < lines.size() && lines[n].size() == 18; ++n)
            r.profile[name].push_back(two_decimals(std::string(trim_blanks(lines[n].substr(9)))));
    }
    return r;
}

// qtl_genome and qtl_interval run on the same files must print the same two-decimal LOD at each
// position of each group for both traits.
TEST(qtl_genome, lod_equals_interval_mapping_at_every_group_position_and_trait) {
    const std::string dir = family_dir("genome_lod");
    // Forty permutations keep the run short. --out g names the files g_scan.tsv, g_thresholds.tsv,
    // g_peaks.tsv and g_genome.txt.
    const run_output r = run_genome(dir, std::string("--permutations 40 --out g ") + family_files);
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const std::vector<std::string> scan = lines_of(crlf_to_lf(read_file(dir + "/g_scan.tsv")));
    ASSERT_FALSE(scan.empty());
    EXPECT_EQ(scan[0], "group\tposition_cM\tT1\tT2");
    std::map<std::string, interval_results> interval;
    for (const char* group : {"fam_chr1", "fam_chr2"}) interval[group] = run_interval(dir, group);
    std::map<std::string, int> rows;
    for (std::size_t n = 1; n < scan.size(); ++n) {
        const std::vector<std::string> f = fields_of(scan[n]);
        ASSERT_EQ(f.size(), 4u) << scan[n];
        // Counts rows per group, so p is this row's index within its group: the fourth row of
        // fam_chr2 has p 3 and must read "3.0".
        const int p = rows[f[0]]++;
        EXPECT_EQ(f[1], std::to_string(p) + ".0") << scan[n];
        const interval_results& reference = interval.at(f[0]);
        // Asserts before indexing, so a scan longer than the profile stops the test instead of
        // reading past the vector.
        ASSERT_LT(p, static_cast<int>(reference.profile.at("T1").size())) << scan[n];
        EXPECT_EQ(f[2], reference.profile.at("T1")[p]) << f[0] << " at " << p;
        EXPECT_EQ(f[3], reference.profile.at("T2")[p]) << f[0] << " at " << p;
    }
    // The scan must cover each group exactly as far as interval mapping's profile does, neither
    // shorter nor longer.
    EXPECT_EQ(rows["fam_chr1"], static_cast<int>(interval["fam_chr1"].profile["T1"].size()));
    EXPECT_EQ(rows["fam_chr2"], static_cast<int>(interval["fam_chr2"].profile["T1"].size()));

    // Thresholds: one row per trait.
    const std::vector<std::string> thresholds = lines_of(crlf_to_lf(read_file(dir + "/g_thresholds.tsv")));
    // One header row and one row for each of the two traits.
    ASSERT_EQ(thresholds.size(), 3u);
    EXPECT_EQ(thresholds[0], "trait\tpermutations\tseed\tlod_90\tlod_95\tlod_99");
    std::map<std::string, double> threshold_95;
    for (std::size_t n = 1; n < 3; ++n) {
        const std::vector<std::string> f = fields_of(thresholds[n]);
        ASSERT_EQ(f.size(), 6u);
        EXPECT_EQ(f[0], n == 1 ? "T1" : "T2");
        // Without --seed the run records seed 1 next to its 40 permutations.
        EXPECT_EQ(f[1] + " " + f[2], "40 1");
        // The thresholds must rise with the level: lod_90 ≤ lod_95 ≤ lod_99.
        EXPECT_LE(std::atof(f[3].c_str()), std::atof(f[4].c_str()));
        EXPECT_LE(std::atof(f[4].c_str()), std::atof(f[5].c_str()));
        threshold_95[f[0]] = std::atof(f[4].c_str());
    }

    // Peaks: each group's best position and LOD as interval mapping finds them, strongest first.
    const std::vector<std::string> peaks = lines_of(crlf_to_lf(read_file(dir + "/g_peaks.tsv")));
    // One header row and four peaks, one for each trait in each of the two groups, with T1's two
    // rows first.
    ASSERT_EQ(peaks.size(), 5u);
    EXPECT_EQ(peaks[0],
              "trait\tgroup\tposition_cM\tlod\tsupport_from_cM\tsupport_to_cM\tvariance_pct\tabove_95");
    for (std::size_t n = 1; n < peaks.size(); ++n) {
        const std::vector<std::string> f = fields_of(peaks[n]);
        ASSERT_EQ(f.size(), 8u);
        EXPECT_EQ(f[0], n <= 2 ? "T1" : "T2");
        // The peak's position and LOD texts must equal the best row interval mapping reports for
        // that group and trait.
        EXPECT_EQ(std::make_pair(f[2], f[3]), interval.at(f[1]).best.at(f[0])) << peaks[n];
        // The second row of each trait must be no stronger than the first.
        if (n == 2 || n == 4) {
            EXPECT_GE(std::atof(fields_of(peaks[n - 1])[3].c_str()), std::atof(f[3].c_str()));
        }
        const double lod = std::atof(f[3].c_str()), from = std::atof(f[4].c_str()), to = std::atof(f[5].c_str()),
                     position = std::atof(f[2].c_str());
        EXPECT_TRUE(from <= position && position <= to) << peaks[n];
        // The threshold is read back from its rounded text, so a LOD printed equal to it may lie
        // on either side. The above_95 flag is checked only when the two values differ.
        if (lod != threshold_95[f[0]]) {
            EXPECT_EQ(f[7], lod > threshold_95[f[0]] ? "yes" : "no") << peaks[n];
        }
    }
    // The simulated QTL of T1 lies on the second group at 30 cM.
    const std::vector<std::string> top = fields_of(peaks[1]);
    EXPECT_EQ(top[1], "fam_chr2");
    // The support interval, not the peak position itself, must contain the simulated 30 cM.
    EXPECT_TRUE(std::atof(top[4].c_str()) <= 30.0 && 30.0 <= std::atof(top[5].c_str())) << peaks[1];
    EXPECT_EQ(top[7], "yes");

    const std::string summary = crlf_to_lf(read_file(dir + "/g_genome.txt"));
    EXPECT_NE(summary.find("Trait T1\n  Genome-wide LOD thresholds from 40 permutations (seed 1): 90% "),
              std::string::npos) << summary;
    // Drops the position's last two characters, so the summary is expected to show a position
    // printed as "30.0" as "30".
    EXPECT_NE(summary.find("  QTL above the 95% threshold: 1\n    fam_chr2 at " + top[2].substr(0, top[2].size() - 2) +
                           " cM: LOD " + top[3]),
              std::string::npos) << summary;
    // The whole summary file must appear unchanged within standard output.
    EXPECT_NE(r.out.find(summary), std::string::npos) << r.out;   // the summary is also on the console
    fs::remove_all(dir);
}

TEST(qtl_genome, same_files_with_one_and_two_threads) {
    const std::string dir = family_dir("genome_threads");
    // One map of file contents per thread count, indexed by threads − 1.
    std::map<std::string, std::string> files[2];
    for (int threads = 1; threads <= 2; ++threads) {
        const std::string prefix = "t" + std::to_string(threads);
        // 150 permutations: more than one block.
        const run_output r = run_genome(dir, "--permutations 150 --seed 99 --out " + prefix + " " + family_files,
                                        "OMP_NUM_THREADS=" + std::to_string(threads));
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // Six files are compared, more than run_files reads: the QTL and model tables as well.
        for (const char* suffix : {"_scan.tsv", "_thresholds.tsv", "_peaks.tsv", "_genome.txt", "_qtl.tsv", "_models.tsv"})
            files[threads - 1][suffix] = read_file(dir + "/" + prefix + suffix);
    }
    // Map equality compares every suffix's bytes, so any difference in order, rounding or random
    // draws between one and two threads fails here.
    EXPECT_EQ(files[0], files[1]);
    // The recorded count and seed must be those given on the command line, 150 and 99.
    EXPECT_NE(files[0]["_thresholds.tsv"].find("T1\t150\t99\t"), std::string::npos);
    fs::remove_all(dir);
}

// The files of one run with the given prefix.
std::map<std::string, std::string> run_files(const std::string& dir, const std::string& prefix) {
    std::map<std::string, std::string> files;
    for (const char* suffix : {"_scan.tsv", "_thresholds.tsv", "_peaks.tsv", "_genome.txt"})
        files[suffix] = read_file(dir + "/" + prefix + suffix);
    return files;
}

// Permutations in N blocks merged give every file of one run byte for byte: N = 1, N not
// dividing the count, N above the count (empty blocks); a block writes only its maxima file.
TEST(qtl_genome, merged_permutation_blocks_give_the_files_of_one_run) {
    const std::string dir = family_dir("genome_blocks");
    const std::string common = "--permutations 25 --seed 11 ";
    run_output r = run_genome(dir, common + "--out whole " + family_files);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::map<std::string, std::string> whole = run_files(dir, "whole");
    for (int blocks : {1, 4, 30}) {
        const std::string prefix = "b" + std::to_string(blocks);
        int rows = 0;
        // Blocks run from last to first, so the merge must not depend on the order in which the
        // blocks were made.
        for (int block = blocks; block >= 1; --block) {
            r = run_genome(dir, common + "--out " + prefix + " --permutation-block " + std::to_string(block) + "/" +
                                    std::to_string(blocks) + " " + family_files);
            ASSERT_EQ(r.exit_code, 0) << r.err;
            // For example, blocks 4 gives b4_maxima_2_of_4.tsv for block 2.
            const std::string name = dir + "/" + prefix + "_maxima_" + std::to_string(block) + "_of_" +
                                     std::to_string(blocks) + ".tsv";
            const std::vector<std::string> lines = lines_of(read_file(name));
            // The column heading is on the fifth line and data rows follow it, so a block file has
            // at least five lines.
            ASSERT_GE(lines.size(), 5u) << name;
            EXPECT_EQ(lines[4], "trait\tpermutation\tgenome_max");
            // block I of N: permutations floor((I-1)P/N)+1 .. floor(IP/N), for both traits
            const int from = (block - 1) * 25 / blocks + 1, to = block * 25 / blocks;
            // Two rows per permutation, one for each trait; an empty block has to − from + 1 = 0
            // and only its five lines.
            ASSERT_EQ(static_cast<int>(lines.size()) - 5, 2 * (to - from + 1)) << name;
            // An empty block has no first or last data row to check.
            if (to >= from) {
                EXPECT_EQ(fields_of(lines[5])[1], std::to_string(from)) << name;
                EXPECT_EQ(fields_of(lines.back())[1], std::to_string(to)) << name;
            }
            rows += static_cast<int>(lines.size()) - 5;
        }
        // Across all blocks, each of the 25 permutations appears once for each of the two traits.
        EXPECT_EQ(rows, 2 * 25);
        // Checked after every block of the split has run, and before the merge.
        EXPECT_FALSE(fs::exists(dir + "/" + prefix + "_scan.tsv")) << "a block writes only its maxima";
        r = run_genome(dir, common + "--out " + prefix + " --merge-blocks " + std::to_string(blocks) + " " +
                                family_files);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        // The merged run's four files must equal, byte for byte, those of the single run with the
        // same seed and count.
        EXPECT_EQ(run_files(dir, prefix), whole) << blocks << " blocks";
    }
    fs::remove_all(dir);
}

// The merge refuses blocks that are not those of its run, naming the file and the reason, and
// writes nothing.
TEST(qtl_genome, merge_refuses_blocks_of_another_run) {
    const std::string dir = family_dir("genome_bad_blocks");
    const std::string common = "--permutations 20 --seed 3 ";
    // Without --out, these blocks write fam_maxima_I_of_3.tsv, the names the merge below looks
    // for.
    for (const char* block : {"1/3", "2/3", "3/3"})
        ASSERT_EQ(run_genome(dir, common + "--permutation-block " + block + " " + family_files).exit_code, 0);
    // A block with seed 4 under its own prefix supplies the file for the "another seed" case.
    ASSERT_EQ(run_genome(dir, "--permutations 20 --seed 4 --out seed4 --permutation-block 2/3 " +
                                  std::string(family_files)).exit_code, 0);
    const std::string good = read_file(dir + "/fam_maxima_2_of_3.tsv");
    struct bad_case {
        const char* name;
        std::string block_2;        // file fam_maxima_2_of_3.tsv (empty: none)
        std::string arguments;
        std::string message;
    };
    // Drops the text from the last "T2\t" onward, that is the final row. This leaves 13 of the
    // block's 14 rows (7 permutations × 2 traits).
    const std::string cut = good.substr(0, good.rfind("T2\t"));
    // (block 2 of 3 of 20 permutations holds permutations 7 to 13)
    std::string repeated = good, outside = good;
    // Changes the first row holding permutation 8 to 7, so permutation 7 of T1 occurs twice.
    repeated.replace(repeated.find("\t8\t"), 3, "\t7\t");
    // Changes the first row holding permutation 13 to 14, which falls outside the block's 7..13.
    outside.replace(outside.find("\t13\t"), 4, "\t14\t");
    const std::vector<bad_case> cases = {
        {"missing block", "", common, "block 2 of 3 is missing: no file fam_maxima_2_of_3.tsv"},
        {"another seed", read_file(dir + "/seed4_maxima_2_of_3.tsv"), common,
         "fam_maxima_2_of_3.tsv was made with another seed (4), not --seed 3"},
        {"another count", good, "--permutations 21 --seed 3 ", "another number of permutations"},
        {"other traits", good, common + "--traits T2 ", "other traits"},
        {"a cut file", cut, common, "fam_maxima_2_of_3.tsv holds 13 rows, not the 14 of its block"},
        {"a permutation twice", repeated, common, "repeats permutation 7 of trait T1"},
        {"a permutation of another block", outside, common, "holds permutation 14, which is not in block 2 of 3"},
    };
    for (const bad_case& c : cases) {
        // An empty text means the case needs no file, so the block file is deleted rather than
        // written empty.
        if (c.block_2.empty())
            fs::remove(dir + "/fam_maxima_2_of_3.tsv");
        else
            write_file(dir + "/fam_maxima_2_of_3.tsv", c.block_2);
        const run_output r = run_genome(dir, c.arguments + "--merge-blocks 3 " + family_files);
        EXPECT_EQ(r.exit_code, 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        // A refused merge must write no thresholds file, whichever check refused it.
        EXPECT_FALSE(fs::exists(dir + "/fam_thresholds.tsv")) << c.name;
    }
    // Malformed or clashing block options are usage errors (exit 2): an index above N, no /N, an
    // index of 0, a block together with a merge, or a merge with zero permutations.
    for (const char* arguments : {"--permutation-block 4/3", "--permutation-block 2", "--permutation-block 0/2",
                                  "--permutation-block 1/2 --merge-blocks 2", "--permutations 0 --merge-blocks 2"}) {
        const run_output r = run_genome(dir, std::string(arguments) + " " + family_files);
        EXPECT_EQ(r.exit_code, 2) << arguments;
        EXPECT_NE(r.err.find("qtl_genome: "), std::string::npos) << arguments << ": " << r.err;
    }
    fs::remove_all(dir);
}

TEST(qtl_genome, traits_without_evidence_give_zero_and_a_note) {
    const std::string dir = family_dir("genome_flat");
    // T1, a trait without variation and one with five values.
    std::string qua = "3\r\nT1 flat few\r\n";
    const std::vector<std::string> lines = lines_of(read_file(fixture("fam.qua")));
    // Starts at index 2 to skip the two header lines. Each individual keeps its id and first
    // trait, gets 4.25 for flat, and gets n for few while n < 7. That gives five values, 2 to 6;
    // the rest get −99, which the note below counts as having no value.
    for (std::size_t n = 2; n < lines.size(); ++n) {
        std::istringstream in(lines[n]);
        std::string id, t1;
        in >> id >> t1;
        qua += id + " " + t1 + " 4.25 " + (n < 7 ? std::to_string(n) : "-99") + "\r\n";
    }
    write_file(dir + "/three.qua", qua);
    run_output r = run_genome(dir, "--permutations 30 three.qua fam_chr1.maploc fam_chr2.maploc");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string all;
    for (const char* suffix : {"_scan.tsv", "_thresholds.tsv", "_peaks.tsv", "_genome.txt"})
        all += read_file(dir + "/three" + suffix);
    // When permutations run, no file may hold an NA, nan or inf, even for traits without evidence.
    for (const char* bad : {"NA", "nan", "inf"}) EXPECT_EQ(all.find(bad), std::string::npos) << bad;

    const std::vector<std::string> scan = lines_of(read_file(dir + "/three_scan.tsv"));
    for (std::size_t n = 1; n < scan.size(); ++n) {
        const std::vector<std::string> f = fields_of(scan[n]);
        // Columns 3 and 4 are flat and few, after group, position and T1, and must be zero at
        // every position.
        EXPECT_EQ(f[3] + " " + f[4], "0.00 0.00") << scan[n];
    }
    const std::string thresholds = read_file(dir + "/three_thresholds.tsv");
    // Output files are compared raw here, with their CRLF endings.
    EXPECT_NE(thresholds.find("flat\t30\t1\t0.00\t0.00\t0.00\r\n"), std::string::npos) << thresholds;
    EXPECT_NE(thresholds.find("few\t30\t1\t0.00\t0.00\t0.00\r\n"), std::string::npos) << thresholds;
    const std::string summary = read_file(dir + "/three_genome.txt");
    EXPECT_NE(summary.find("Trait flat\r\n  Genome-wide LOD thresholds from 30 permutations (seed 1): 90% 0.00, "
                           "95% 0.00, 99% 0.00\r\n  Note: its values do not vary: LOD 0 everywhere\r\n"),
              std::string::npos) << summary;
    EXPECT_NE(summary.find("  Note: fewer than 8 individuals have a value (5): LOD 0 everywhere\r\n"),
              std::string::npos) << summary;

    // Without permutations there is no threshold, and no peak is called above it.
    r = run_genome(dir, "--permutations 0 --single --traits T1 --out none three.qua fam_chr1.maploc fam_chr2.maploc");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // With no permutations, each threshold is NA while the count and seed are still recorded.
    EXPECT_EQ(read_file(dir + "/none_thresholds.tsv"),
              "trait\tpermutations\tseed\tlod_90\tlod_95\tlod_99\r\nT1\t0\t1\tNA\tNA\tNA\r\n");
    for (const std::string& line : lines_of(read_file(dir + "/none_peaks.tsv")))
        if (line.rfind("T1\t", 0) == 0) {
            // With no threshold, no peak of T1 can be above or below it, so the flag is NA.
            EXPECT_EQ(fields_of(line)[7], "NA");
        }
    // --traits T1 leaves only T1's column in the scan.
    EXPECT_EQ(lines_of(read_file(dir + "/none_scan.tsv"))[0], "group\tposition_cM\tT1");
    fs::remove_all(dir);
}

TEST(qtl_genome, bad_input_stops_with_a_message_and_leaves_no_output) {
    const std::string dir = family_dir("genome_bad");
    // Another family: three individuals.
    write_file(dir + "/small.maploc",
               "    3      1\r\n"
               "m1                              0.00  2211  1111 2 1 9\r\n");
    // Two individuals against the 80 of the fixture's linkage groups.
    write_file(dir + "/short.qua", "2\r\nT1 T2\r\n1 5 6\r\n2 6 7\r\n");
    struct bad_case {
        const char* name;
        std::string arguments;
        bool usage;               // exit status 2 (usage) rather than 1 (stop)
        std::string message;
    };
    // Failures in the files' contents exit with 1, mistakes on the command line exit with 2, and
    // each case's message only has to appear somewhere within standard error.
    const std::vector<bad_case> cases = {
        {"group of another family", "fam.qua fam_chr1.maploc small.maploc", false,
         "qtl_genome: small.maploc holds 3 individuals, fam_chr1.maploc holds 80; the linkage groups must come from "
         "one family"},
        {"trait not in the file", "--traits T1,T9 fam.qua fam_chr1.maploc", false,
         "qtl_genome: trait \"T9\" is not in fam.qua (its traits: T1, T2)"},
        {"missing file", "fam.qua fam_chr1.maploc nothere.maploc", false, "nothere.maploc"},
        {"trait file shorter than the family", "short.qua fam_chr1.maploc", false,
         "qtl_genome: short.qua holds 2 individuals and fam_chr1.maploc 80"},
        {"no mapped-genotype file", "fam.qua", true, "qtl_genome: missing argument"},
        {"unknown option", "--bogus fam.qua fam_chr1.maploc", true, "unknown option '--bogus'"},
        {"negative count", "--permutations -1 fam.qua fam_chr1.maploc", true, "--permutations must be a whole number"},
        {"seed out of range", "--seed 2147483647 fam.qua fam_chr1.maploc", true, "--seed must be a whole number"},
        {"one group twice", "fam.qua fam_chr1.maploc ./fam_chr1.maploc", true, "stem 'fam_chr1'"},
        {"no penalty without permutations", "--permutations 0 fam.qua fam_chr1.maploc", true,
         "--penalty is needed with --permutations 0"},
        {"no QTL allowed", "--max-qtl 0 fam.qua fam_chr1.maploc", true, "--max-qtl must be a whole number"},
        {"negative window", "--window -1 fam.qua fam_chr1.maploc", true, "--window"},
    };
    // Sorted file names, so the comparison does not depend on the order in which the directory
    // lists them.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Taken after small.maploc and short.qua are written, so only files made by the failed runs
    // would change the listing.
    const std::vector<std::string> before = listing();
    for (const bad_case& c : cases) {
        const run_output r = run_genome(dir, c.arguments);
        EXPECT_EQ(r.exit_code, c.usage ? 2 : 1) << c.name;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        // Any file left behind by a run, whether finished or partial, makes the listing differ
        // from the one taken before.
        EXPECT_EQ(listing(), before) << c.name << ": no output file, complete or not, is left";
    }
    fs::remove_all(dir);
}

TEST(qtl_genome, help_names_the_options) {
    // An empty directory: --help needs no input files and must exit with 0.
    const std::string dir = make_temp_dir("genome_help");
    const run_output r = run_genome(dir, "--help");
    EXPECT_EQ(r.exit_code, 0);
    for (const char* option : {"--permutations", "--seed", "--traits", "--out", "--single", "--max-qtl", "--penalty",
                               "--window", "--permutation-block I/N", "--merge-blocks N", "TRAITS.qua MAPLOC..."})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    fs::remove_all(dir);
}

}  // namespace
