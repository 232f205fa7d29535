// The whole program run with scripted answers on small families; whole output files compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

const std::string fixtures = FIXTURE_DIR;

std::string pad(const std::string& s, std::size_t width) { return s + std::string(width - s.size(), ' '); }
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Console prompts of a run that gets as far as the exclusion question.
std::string prompts() {
    return " Input file name (.SNPloc),max 15 characters\n"
           " Write full output (y/n)?\n"
           " Exclude duplicate and near-duplicate markers (y/n)?\n";
}

// A free-form integer: 12 columns.
std::string i12(long v) {
    std::string s = std::to_string(v);
    return blanks(12 - s.size()) + s;
}

struct run {
    std::string dir;
    run_result result;
};

run run_on(const std::string& fixture, const std::string& stem, const std::string& answers, int threads) {
    run r;
    r.dir = make_temp_dir("snp_pairwise");
    copy_file(fixtures + "/" + fixture, r.dir + "/" + stem + ".SNPloc");
    r.result = run_program(SUITE_BIN_DIR, "snp_pairwise", r.dir, answers, {"OMP_NUM_THREADS=" + std::to_string(threads)});
    return r;
}

std::string file(const run& r, const std::string& name) { return crlf_to_lf(read_file(r.dir + "/" + name)); }

// A file written by a test, lines ended in CR LF.
void write_lines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    write_file(path, text);
}

// The records of a pair report, one entry per pair (the lines between empty lines).
std::vector<std::string> pair_blocks(const std::string& report) {
    std::vector<std::string> blocks;
    std::string block;
    std::size_t start = 0;
    while (start < report.size()) {
        const std::size_t end = report.find('\n', start);
        const std::string line = report.substr(start, end - start);
        start = end + 1;
        if (line.empty()) {
            if (!block.empty()) blocks.push_back(block);
            block.clear();
        } else {
            block += line + "\n";
        }
    }
    if (!block.empty()) blocks.push_back(block);
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

}  // namespace

TEST(SnpPairwiseRun, LinkedSimplexPairWithFullOutput) {
    // 45 + 45 non-recombinant and 5 + 5 recombinant individuals: coupling gives mle 0.1000268
    // and LOD 15.98; repulsion goes to r near 1 (LOD 9.48, chi 24.51) and is no runner-up.
    const run r = run_on("linked_pair.SNPloc", "linked", "linked\ny\nn\n", 1);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    EXPECT_EQ(r.result.out, prompts() + " Remaining number of loci: " + i12(2) + "\npairwise    1\n");

    const std::string a = pad("snpA_linked", 30), b = pad("snpB_linked", 30);
    const std::string phase = "\n The most likely phase with r < 0.5: configuration    1\n" + a + " 1112  1111\n" + b +
                              " 1112  1111\n\n";
    EXPECT_EQ(file(r, "linked.SNPout"), phase);
    EXPECT_EQ(file(r, "linked.SNPpwd"), i12(2) + i12(1) + "\n " + a + "  " + b + "   0.1000       15.98 ;   11121111" +
                                            "  11121111   0.0000        0.90\n");
    EXPECT_EQ(file(r, "linked.SNPfullout"),
              " Parental phenotypes\n"
              "\n"
              "  1  " + a + "  1    0\n"
              "  2  " + b + "  1    0\n"
              "Locus      1  " + a + " 1 0\n"
              " 0.00     2   1.00  1.0000\n"
              "Locus      2  " + b + " 1 0\n"
              " 0.00     2   1.00  1.0000\n"
              "\n"
              " Pairwise analyses\n"
              " -+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+\n"
              "\n" + a + "   " + b + "\n"
              "\n"
              "Name" + blanks(38) + "  P1    P2   Prob.\n" +
              a + "  1112  1111   1.00000\n" +
              b + "  1112  1111   1.00000\n"
              "\n"
              " Observed counts\n"
              "  1   1   45\n"
              "  0   0   45\n"
              "  1   0    5\n"
              "  0   1    5\n"
              " Summary of configurations\n"
              " Configuration MLE      L1      L0      LOD   Chi^2\n"
              "            1  0.100  -44.22  -60.21   15.98   0.00\n"
              "            2  1.000  -50.72  -60.21    9.48  24.51\n" +
              phase);
    EXPECT_FALSE(file_exists(r.dir + "/linked001.SNPout"));
}

TEST(SnpPairwiseRun, DuplicateMessagesAndDroppedMarkers) {
    // Against marker A (0 1 0 1 0 1, parents 1 0): B equal, C one line by one, D two lines by
    // one, I one line by two; all name A, the first kept marker.
    const std::string dir = make_temp_dir("snp_pairwise");
    write_lines(dir + "/dups.SNPloc", {"6 5", "A 1 0 0 1 0 1 0 1", "B 1 0 0 1 0 1 0 1", "C 1 0 1 1 0 1 0 1",
                                       "D 1 0 1 0 0 1 0 1", "I 1 0 0 1 0 1 2 1"});
    const run_result res = run_program(SUITE_BIN_DIR, "snp_pairwise", dir, "dups\nn\ny\n", {"OMP_NUM_THREADS=1"});
    ASSERT_EQ(res.exit_code, 0) << res.err;
    EXPECT_EQ(res.out, prompts() + " Remaining number of loci: " + i12(1) + "\n");
    // Free-form records: a number that does not fit ends the line; a text longer than the
    // rest of a line starts a new one with its leading blank (the message texts begin with
    // a blank of their own).
    const std::string a = pad("A", 30);
    const std::string same = " Locus " + i12(2) + " " + pad("B", 30) + " is the same as locus \n" + i12(1) + " " + a + "\n";
    const std::string one = " Locus " + i12(3) + " " + pad("C", 30) + "\n" + "  is different for one line           from locus " +
                            i12(1) + " \n " + a + "\n";
    const std::string two_d = " Locus " + i12(4) + " " + pad("D", 30) + "\n" + "  is different for two lines from locus " +
                              i12(1) + " \n " + a + "\n";
    const std::string two_i = " Locus " + i12(5) + " " + pad("I", 30) + "\n" + "  is different for two lines from locus " +
                              i12(1) + " \n " + a + "\n";
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/dups.SNPout")), same + one + two_d + two_i);
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/dups.SNPpwd")), i12(1) + i12(0) + "\n");
}

TEST(SnpPairwiseRun, MarkersThatStayDespiteSimilarScores) {
    // E: A with a missing score (a difference of at least 5); F: A's scores under other
    // parental scores; G: three lines from A; H: two lines from A and one from G, so it is
    // dropped naming A, the first in kept order.
    const std::string dir = make_temp_dir("snp_pairwise");
    write_lines(dir + "/keep.SNPloc", {"6 5", "A 1 0 0 1 0 1 0 1", "E 1 0 0 1 0 1 9 1", "F 0 1 0 1 0 1 0 1",
                                       "G 1 0 1 1 1 1 1 1", "H 1 0 1 1 1 1 0 1"});
    const run_result res = run_program(SUITE_BIN_DIR, "snp_pairwise", dir, "keep\nn\ny\n", {"OMP_NUM_THREADS=1"});
    ASSERT_EQ(res.exit_code, 0) << res.err;
    EXPECT_NE(res.out.find(" Remaining number of loci: " + i12(4) + "\n"), std::string::npos);
    const std::string report = crlf_to_lf(read_file(dir + "/keep.SNPout"));
    EXPECT_EQ(report.substr(0, report.find("\n\n") + 1),
              " Locus " + i12(5) + " " + pad("H", 30) + "\n  is different for two lines from locus " + i12(1) + " \n " +
                  pad("A", 30) + "\n");
    // the pairs of the kept markers A, E, F, G, in pair order
    const std::string summary = crlf_to_lf(read_file(dir + "/keep.SNPpwd"));
    std::vector<std::string> pairs;
    for (std::size_t at = summary.find('\n') + 1; at < summary.size(); at = summary.find('\n', at) + 1)
        pairs.push_back(summary.substr(at + 1, 1) + summary.substr(at + 33, 1));
    EXPECT_EQ(summary.substr(0, 24), i12(4) + i12(6));
    EXPECT_EQ(pairs, (std::vector<std::string>{"AE", "AF", "AG", "EF", "EG", "FG"}));
}

TEST(SnpPairwiseRun, OneMarkerFileHasNoPairs) {
    const std::string dir = make_temp_dir("snp_pairwise");
    write_lines(dir + "/one.SNPloc", {"4 1", "solo 1 0 0 1 1 0"});
    const run_result res = run_program(SUITE_BIN_DIR, "snp_pairwise", dir, "one\nn\ny\n", {"OMP_NUM_THREADS=2"});
    ASSERT_EQ(res.exit_code, 0) << res.err;
    EXPECT_EQ(res.out, prompts() + " Remaining number of loci: " + i12(1) + "\n");
    EXPECT_EQ(read_file(dir + "/one.SNPout"), "");
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/one.SNPpwd")), i12(1) + i12(0) + "\n");
}

TEST(SnpPairwiseRun, PairsWithoutAPhaseAreReportedAndLeftOutOfTheSummary) {
    // A and B share no scored individual; C's score 3 cannot come from parents 1 and 0, so
    // no configuration gives the pair (B, C). (A, C) has two non-recombinant individuals:
    // coupling, r' = 0.75 r, stops at 0.25 * 0.75^32 (0.0000); LOD = 2 log10(2 (1 - r)) = 0.60.
    const std::string dir = make_temp_dir("snp_pairwise");
    write_lines(dir + "/gaps.SNPloc", {"4 3", "A 1 0 0 1 9 9", "B 1 0 9 9 0 1", "C 1 0 0 1 0 3"});
    const run_result res = run_program(SUITE_BIN_DIR, "snp_pairwise", dir, "gaps\nn\nn\n", {"OMP_NUM_THREADS=1"});
    ASSERT_EQ(res.exit_code, 0) << res.err;
    const std::string a = pad("A", 30), c = pad("C", 30);
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/gaps.SNPout")),
              " No phase could be estimated for A and B: no individual is scored at both loci\n"
              "\n The most likely phase with r < 0.5: configuration    1\n" +
                  a + " 1112  1111\n" + c + " 1112  1111\n\n" +
                  " No phase could be estimated for B and C: no configuration can give the observed classes\n");
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/gaps.SNPpwd")),
              i12(3) + i12(3) + "\n " + a + "  " + c + "   0.0000        0.60 ;   11121111  11121111   0.0000        0.90\n");
}

TEST(SnpPairwiseRun, TwoThreadsGiveTheSameSummaryAndAllPairRecords) {
    // 40 markers of two simulated chromosomes, 60 individuals with missing scores.
    const run one = run_on("two_chromosomes.SNPloc", "fam", "fam\ny\nn\n", 1);
    // a stem of the full 15 characters: no output name is cut
    const std::string stem = "fifteen_chars_x";
    const run two = run_on("two_chromosomes.SNPloc", stem, stem + "\ny\nn\n", 2);
    ASSERT_EQ(one.result.exit_code, 0) << one.result.err;
    ASSERT_EQ(two.result.exit_code, 0) << two.result.err;
    const std::string summary = file(one, "fam.SNPpwd");
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1 + 780);
    EXPECT_EQ(file(two, stem + ".SNPpwd"), summary);

    // every pair's records are in the main report, also those written by thread 1
    ASSERT_TRUE(file_exists(two.dir + "/" + stem + "001.SNPout"));
    ASSERT_TRUE(file_exists(two.dir + "/" + stem + "001.SNPfullout"));
    EXPECT_TRUE(file_exists(two.dir + "/" + stem + ".SNPfullout"));
    const std::vector<std::string> blocks = pair_blocks(file(one, "fam.SNPout"));
    EXPECT_EQ(blocks.size(), 780u);
    EXPECT_EQ(pair_blocks(file(two, stem + ".SNPout")), blocks);
    // the thread file holds a part of them and stays on disk
    const std::vector<std::string> part = pair_blocks(file(two, stem + "001.SNPout"));
    EXPECT_TRUE(std::includes(blocks.begin(), blocks.end(), part.begin(), part.end()));
}

TEST(SnpPairwiseRun, ScoresOutsideTheCodeTableStopTheRun) {
    const std::string dir = make_temp_dir("snp_pairwise");
    write_lines(dir + "/bad.SNPloc", {"4 2", "ok 1 0 0 1 1 0", "five 1 0 0 5 1 0"});
    const run_result res = run_program(SUITE_BIN_DIR, "snp_pairwise", dir, "bad\nn\ny\n", {"OMP_NUM_THREADS=1"});
    EXPECT_NE(res.exit_code, 0);
    EXPECT_NE(res.err.find("marker 2 \"five\", individual 2: score 5"), std::string::npos) << res.err;
    EXPECT_NE(res.err.find("bad.SNPloc"), std::string::npos) << res.err;
    EXPECT_EQ(read_file(dir + "/bad.SNPpwd"), "");
}
