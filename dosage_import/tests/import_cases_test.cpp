// dosage_import on small hand-made files: the reading of calls in every form, the filters,
// tables, traits, and the bad inputs that must stop the run without leaving any output.
#include <gtest/gtest.h>
#include <zlib.h>

#include <htslib/vcf.h>

#include <map>
#include <string>
#include <vector>

#include "import_test_support.h"
#include "marker_files.h"
#include "qtl_files.h"
#include "text_files.h"

namespace {

// Four individuals A, B, C, D with the parents between them. Line 7: snpA; line 8: three ALT
// alleles; line 9: no ALT allele; line 10: no ID, an unknown P2.
const std::string vcf_header =
    "##fileformat=VCFv4.2\n"
    "##contig=<ID=chr1,length=1000>\n"
    "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
    "##FORMAT=<ID=DS,Number=1,Type=Float,Description=\"Dosage\">\n"
    "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tA\tP1\tB\tP2\tC\tD\n";
const std::string vcf_text =
    vcf_header +
    "chr1\t100\tsnpA\tC\tT\t.\tPASS\t.\tGT:DP:DS\t0/0/1/1:20:2.05\t0/0/0/1:15:1\t./././.:0:.\t0/1/1/1:30:3\t0|1|1|1:9:2.96\t1/1/1/1:10:4\n"
    "chr1\t200\t.\tG\tA,C\t.\tPASS\t.\tGT:DP:DS\t0/1/2/2:20:1\t0/0/0/0:20:0\t0/0/0/0:20:0\t0/0/0/0:20:0\t0/0/0/0:20:0\t0/0/0/0:20:0\n"
    "chr1\t300\t.\tG\t.\t.\tPASS\t.\tGT:DP:DS\t0/0/0/0:20:0\t0/0/0/0:20:0\t0/0/0/0:20:0\t0/0/0/0:20:0\t0/0/0/0:20:0\t0/0/0/0:20:0\n"
    "chr1\t400\t.\tA\tG\t.\tPASS\t.\tGT:DP:DS\t.:20:2.15\t0/0/0/0:20:0\t0/./1/1:20:.\t.:.:.\t1/1/1/1:20:3.9\t0/0/0/1:.:0.95\n";

// Turns each LF into CR LF, so that a table can be given with those line ends.
std::string crlf(const std::string& lf) {
    std::string s;
    for (char ch : lf) s += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return s;
}

// Reads back stem.loc with CR LF made LF, so that expected texts can be written with plain
// newlines. The stem defaults to fam, the output name most runs pass last.
std::string loc_text(const std::string& dir, const std::string& stem = "fam") {
    return crlf_to_lf(read_file(dir + "/" + stem + ".loc"));
}

// Each fixture is a fresh temporary folder, which the destructor removes with everything in it.
// file() writes the content there and returns only the bare name, which the tests pass to
// run_import together with the folder.
struct fixture_dir {
    std::string path = make_temp_dir("import_case");
    ~fixture_dir() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name, const std::string& content) const {
        write_file(path + "/" + name, content);
        return name;
    }
};

TEST(ImportVcf, CallsInEveryFormAndSkippedSites) {
    const fixture_dir d;
    const run_result r = run_import(d.path, {d.file("in.vcf", vcf_text), "fam"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // snpA: 0/0/1/1 = 2, P1 1, ./././. missing, P2 3, phased 0|1|1|1 = 3, 4.
    // chr1_400: a lone "." and 0/./1/1 are missing, P2 "." unknown: only in .loc.
    EXPECT_EQ(loc_text(d.path), "4 2\nsnpA 1 3 2 9 3 4\nchr1_400 0 9 9 9 4 1\n");
    // Only snpA reaches .SNPloc, because P2 is unknown (9) at chr1_400.
    EXPECT_EQ(crlf_to_lf(read_file(d.path + "/fam.SNPloc")), "4 1\nsnpA 1 3 2 9 3 4\n");
    EXPECT_EQ(crlf_to_lf(read_file(d.path + "/fam_individuals.tsv")), "column\tsample\n1\tA\n2\tB\n3\tC\n4\tD\n");
    const std::string report = crlf_to_lf(read_file(d.path + "/fam_import.txt"));
    // Four records are read. One is skipped for each of the two ALT rules, which leaves 2 kept.
    EXPECT_EQ(report_count(report, "read"), 4);
    EXPECT_EQ(report_count(report, "skipped: more than one ALT allele"), 1);
    EXPECT_EQ(report_count(report, "skipped: no ALT allele"), 1);
    EXPECT_EQ(report_count(report, "kept: markers in the .loc file"), 2);
    // missing over the 2 kept markers: P2 1 of 2, B 2 of 2, D none
    EXPECT_NE(report.find("P2 P2: 50.0%"), std::string::npos) << report;
    // The missing shares count over the 2 kept markers only. B is missing at both, which gives
    // 100.0%, and D at neither, which gives 0.0%.
    EXPECT_NE(report.find("  2  B  100.0%"), std::string::npos) << report;
    EXPECT_NE(report.find("  4  D  0.0%"), std::string::npos) << report;
}

// The same calls reach the same files from a gzip file, a BCF file and standard input.
TEST(ImportVcf, SameMarkersFromEveryForm) {
    const fixture_dir d;
    // The plain VCF is run first under the stem "plain", and its .loc becomes the reference. Each
    // later form writes under its own stem in the same folder, so no run overwrites another.
    ASSERT_EQ(run_import(d.path, {d.file("in.vcf", vcf_text), "plain"}).exit_code, 0);
    const std::string expected = loc_text(d.path, "plain");

    gzFile gz = gzopen((d.path + "/in.vcf.gz").c_str(), "wb");
    gzwrite(gz, vcf_text.data(), static_cast<unsigned>(vcf_text.size()));
    gzclose(gz);
    // a BCF file written from the VCF by htslib
    htsFile* vcf_in = hts_open((d.path + "/in.vcf").c_str(), "r");
    bcf_hdr_t* hdr = bcf_hdr_read(vcf_in);
    htsFile* bcf_out = hts_open((d.path + "/in.bcf").c_str(), "wb");
    ASSERT_EQ(bcf_hdr_write(bcf_out, hdr), 0);
    bcf1_t* rec = bcf_init();
    while (bcf_read(vcf_in, hdr, rec) == 0) ASSERT_EQ(bcf_write(bcf_out, hdr, rec), 0);
    bcf_destroy(rec);
    hts_close(bcf_out);
    bcf_hdr_destroy(hdr);
    hts_close(vcf_in);

    // Each run pairs its arguments, the input and the output stem, with the text for standard
    // input. Only the "-" run, which reads standard input, gets any.
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"in.vcf.gz", "gz"}, ""}, {{"in.bcf", "bcf"}, ""}, {{"-", "stdin"}, vcf_text}};
    for (const auto& [arguments, standard_input] : runs) {
        const run_result r = run_import(d.path, arguments, standard_input);
        ASSERT_EQ(r.exit_code, 0) << arguments[0] << ": " << r.err;
        EXPECT_EQ(loc_text(d.path, arguments[1]), expected) << arguments[0];
    }
}

TEST(ImportVcf, DosageFieldDepthAndMissingFilters) {
    const fixture_dir d;
    // One input serves every case. Each run writes fam again, so loc_text reads the output of the
    // latest run.
    const std::string input = d.file("in.vcf", vcf_text);
    struct filter_case {
        std::vector<std::string> options;
        std::string loc;
        std::string report_label;  // a count of the report, expected to be 1
    };
    // In the .loc texts, each line reads name, P1, P2, A, B, C, D. Under --ref-dosage, P1 at
    // chr1_400 goes from DS 0 to 4. D goes from 0.95, rounded to 1, to 3.
    const std::vector<filter_case> cases = {
        // DS rounded: 2.05 -> 2, 2.96 -> 3, 3.9 -> 4, 0.95 -> 1; 2.15 is farther than 0.1: missing
        {{"--dosage-field", "DS"}, "4 2\nsnpA 1 3 2 9 3 4\nchr1_400 0 9 9 9 4 1\n",
         "DS farther than 0.1 from a whole dosage"},
        // REF copies turned into ALT copies: 4 - d
        {{"--dosage-field", "DS", "--ref-dosage"}, "4 2\nsnpA 3 1 2 9 1 0\nchr1_400 4 9 9 9 0 3\n", ""},
        // DP 9 of C at snpA is below 10, DP 10 is not; D at chr1_400 has no DP
        {{"--min-depth", "10"}, "4 2\nsnpA 1 3 2 9 9 4\nchr1_400 0 9 9 9 4 9\n",
         "depth (DP) below 10"},
        {{"--min-depth", "10"}, "4 2\nsnpA 1 3 2 9 9 4\nchr1_400 0 9 9 9 4 9\n",
         "no depth (DP) given"},
        // 1 of 4 offspring missing is not more than 0.25; 2 of 4 is
        {{"--max-missing", "0.25"}, "4 1\nsnpA 1 3 2 9 3 4\n",
         "skipped: more than 25.0% of the offspring missing"},
        {{"--max-missing", "0.5"}, "4 2\nsnpA 1 3 2 9 3 4\nchr1_400 0 9 9 9 4 1\n", ""},
    };
    for (const filter_case& c : cases) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(input);
        arguments.push_back("fam");
        const run_result r = run_import(d.path, arguments);
        ASSERT_EQ(r.exit_code, 0) << c.options[0] << ": " << r.err;
        EXPECT_EQ(loc_text(d.path), c.loc) << c.options[0];
        // An empty label means that run checks no report count, because its own labels are not
        // asserted.
        if (!c.report_label.empty()) {
            EXPECT_EQ(report_count(read_file(d.path + "/fam_import.txt"), c.report_label), 1);
        }
    }
}

TEST(ImportTable, ColumnsByNameMissingCodesAndQuotedNames) {
    const fixture_dir d;
    // tab-separated, CR LF, parents named on the command line, two annotation columns, a quoted
    // name holding a blank, missing written NA, empty and 5, a dosage written 2.0
    const std::string table = crlf(
        "marker\tMum\tDad\tchrom\tgenome_pos\tI1\tI2\tI3\n"
        "m1\t2\t1\tchr1\t100\t0\t4\tNA\n"
        "\"m 2\"\t5\t0\tchr1\t200\t\t2.0\t3\n");
    const run_result r = run_import(d.path, {"--p1", "Mum", "--p2", "Dad", d.file("in.tsv", table), "fam"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(loc_text(d.path), "3 2\nm1 2 1 0 4 9\n\"m 2\" 9 0 9 2 3\n");
    // .SNPloc leaves out "m 2" because its P1 is missing.
    EXPECT_EQ(crlf_to_lf(read_file(d.path + "/fam.SNPloc")), "3 1\nm1 2 1 0 4 9\n");
    // the suite's own reader takes the quoted name whole
    in_file* in = open_input(3, d.path + "/fam.loc");
    const marker_scores scores = read_dosage_marker_file(in);
    close_input(in);
    ASSERT_EQ(scores.marker_count, 2);
    EXPECT_EQ(scores.marker_name[1].substr(0, 4), "m 2 ");
    EXPECT_EQ(scores.scores[1 * 3 + 1], 2);
}

TEST(ImportNames, CutToEachFileLengthWhenTheyStayUnique) {
    const fixture_dir d;
    const std::string a = "marker_with_a_long_name_number_one_of_two";   // 41 characters
    // The two names agree in their first 29 characters, and the 30th is r in one and R in the
    // other. Both cuts, to 30 characters for .SNPloc and to 40 for .loc, therefore keep the names
    // distinct, and the run must not stop.
    const std::string b = "marker_with_a_long_name_numbeR_one_of_two";   // differs at character 30
    const run_result r = run_import(d.path, {d.file("in.csv", "name,P1,P2,x1\n" + a + ",1,0,1\n" + b + ",0,1,1\n"), "fam"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(crlf_to_lf(read_file(d.path + "/fam.SNPloc")),
              "1 2\n" + a.substr(0, 30) + " 1 0 1\n" + b.substr(0, 30) + " 0 1 1\n");
    EXPECT_EQ(loc_text(d.path), "1 2\n" + a.substr(0, 40) + " 1 0 1\n" + b.substr(0, 40) + " 0 1 1\n");
}

TEST(ImportTraits, TraitFileInTheMarkerDataOrder) {
    const fixture_dir d;
    // rows in another order than the individuals A, B, C, D; C has no row, X9 is not an
    // individual, P1 is a parent; NA and empty are missing
    const std::string traits =
        "sample,height,\"leaf width\"\n"
        "D,12.5,NA\n"
        "P1,1,1\n"
        "B,10,3e-1\n"
        "X9,5,5\n"
        "A,,7\n";
    const run_result r = run_import(d.path, {"--traits", d.file("traits.csv", traits), d.file("in.vcf", vcf_text), "fam"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(crlf_to_lf(read_file(d.path + "/fam.qua")),
              "2\nheight \"leaf width\"\n1 -99 7\n2 10 3e-1\n3 -99 -99\n4 12.5 -99\n");
    // the suite's trait reader takes it, the names whole
    in_file* in = open_input(5, d.path + "/fam.qua");
    const trait_data t = read_trait_file(in, 30, 4);
    close_input(in);
    ASSERT_EQ(t.trait_count, 2);
    EXPECT_EQ(t.trait_name[1].substr(0, 11), "leaf width ");
    EXPECT_EQ(t.values, (std::vector<double>{-99, 7, 10, 0.3, -99, -99, 12.5, -99}));
    const std::string report = crlf_to_lf(read_file(d.path + "/fam_import.txt"));
    // P1 has a row, yet it is neither counted among the 3 individuals nor listed as an unknown
    // sample. Only X9 is listed as unknown.
    EXPECT_NE(report.find("3 of 4 individuals with a row"), std::string::npos) << report;
    EXPECT_NE(report.find("individuals without a row (-99 for every trait): 1\n    C\n"), std::string::npos) << report;
    EXPECT_NE(report.find("rows of samples not in the marker data (not written): 1\n    X9\n"), std::string::npos);
}

// Bad inputs: a clear message, a nonzero status, and nothing written.
TEST(ImportStops, BadInputsLeaveNoOutput) {
    // Cutting the two compressed fixtures in half gives a truncated bgzip stream and a truncated
    // gzip stream, and each is expected to give its own message.
    const std::string rose = read_file(std::string(FIXTURE_DIR) + "/rose_lone_dot_missing.vcf.gz");
    const std::string potato = read_file(std::string(FIXTURE_DIR) + "/potato_dosages.csv.gz");
    std::string diploid = vcf_text;
    diploid.replace(diploid.find("./././.:0:."), 7, "0/1");
    std::string no_gt = vcf_text;
    // Erases from the start of the GT FORMAT line up to the start of the DP line, which removes
    // just that one header line.
    no_gt.erase(no_gt.find("##FORMAT=<ID=GT"), no_gt.find("##FORMAT=<ID=DP") - no_gt.find("##FORMAT=<ID=GT"));
    std::string ds_seven = vcf_text;
    // C's DS at snpA becomes 7, which only the run with --dosage-field DS reads.
    ds_seven.replace(ds_seven.find(":2.96"), 5, ":7");
    const std::string long_a = "a_marker_name_much_longer_than_thirty_Xa";
    const std::string long_b = "a_marker_name_much_longer_than_thirty_Xb";
    struct bad_case {
        const char* what;
        std::string content;          // written as the input file "in"
        std::vector<std::string> options;
        int status;
        std::string message;
    };
    const std::vector<bad_case> cases = {
        {"words", "just some words\nand more\n", {}, 1,
         "in is not a VCF, BCF or comma- or tab-separated table: its first line has no comma or tab"},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0\x3e\0", 20) + std::string(200, '\0'), {}, 1,
         "in is not a VCF, BCF or comma- or tab-separated table"},
        {"empty", "", {}, 1, "in is empty"},
        {"truncated bgzip", rose.substr(0, rose.size() / 2), {}, 1, "in: the compressed file is truncated"},
        {"truncated gzip", potato.substr(0, potato.size() / 2), {}, 1, "in: the file is truncated or damaged"},
        {"diploid", diploid, {}, 1,
         "in line 7 (marker snpA): sample B has 2 alleles (0/1); this importer needs tetraploid calls"},
        {"parent", vcf_text, {"--p1", "Mother"}, 1,
         "parent 'Mother' is not a sample of in (name it with --p1/--p2); the samples are: A, P1, B, P2, C, D"},
        {"dosage 7", "name,P1,P2,I1,I2\nm1,1,0,1,0\nm2,1,0,7,0\n", {}, 1,
         "in line 3, column 4 ('I1', marker m2): '7' is not a dosage (0 to 4; empty, NA or 5 for a missing one)"},
        {"cut names", "name,P1,P2,I1\n" + long_a + ",1,0,1\n" + long_b + ",1,0,1\n", {}, 1,
         "both become 'a_marker_name_much_longer_than' when cut to the 30 characters of a .SNPloc name"},
        {"same names", "name,P1,P2,I1\nm1,1,0,1\nm1,1,0,1\n", {}, 1, "the marker name 'm1' is used twice (in line 2 and line 3); names must be unique"},
        {"short row", "name,P1,P2,I1,I2\nm1,1,0,1\n", {}, 1, "in line 2 has 4 fields, the header 5"},
        {"no GT", no_gt, {}, 1, "in has no GT field in its header; name a numeric dosage field with --dosage-field"},
        {"DS 7", ds_seven, {"--dosage-field", "DS"}, 1, "in line 7 (marker snpA): sample C has DS 7; a tetraploid dosage is 0 to 4"},
        {"field on table", "name,P1,P2,I1\nm1,1,0,1\n", {"--min-depth", "5"}, 1, "apply to VCF and BCF input; in is a table"},
        {"unknown option", vcf_text, {"--depth", "5"}, 2, "dosage_import: unknown option '--depth'"},
    };
    for (const bad_case& c : cases) {
        // Each case gets its own folder holding only "in", so a stray output file from any run
        // shows up in the check below.
        const fixture_dir d;
        write_file(d.path + "/in", c.content);
        std::vector<std::string> arguments = c.options;
        arguments.push_back("in");
        arguments.push_back("fam");
        const run_result r = run_import(d.path, arguments);
        EXPECT_EQ(r.exit_code, c.status) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        // Standard error must be exactly one line, so its only newline is its last character.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << c.what << ": one line";
        EXPECT_EQ(folder_files(d.path), std::vector<std::string>{"in"}) << c.what;
    }
    const fixture_dir d;
    // A missing input is checked only for status and message, because no input file exists to
    // compare the folder against.
    const run_result missing = run_import(d.path, {"nowhere.vcf", "fam"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("the input nowhere.vcf does not exist"), std::string::npos) << missing.err;
}

TEST(ImportStops, TraitNamesThatNeverMatch) {
    const fixture_dir d;
    // The marker data name individuals with a dot and the trait table with a dash, so no row
    // matches. The run must stop and give one such pair as an example, and only the two inputs may
    // remain.
    const std::string table = "name,P1,P2,B2721.001,B2721.002\nm1,1,0,1,0\n";
    const std::string traits = "id,yield\nB2721-001,3.5\nB2721-002,4\n";
    const run_result r =
        run_import(d.path, {"--traits", d.file("traits.csv", traits), d.file("in.csv", table), "fam"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("no individual of the marker data has a row in the trait table traits.csv"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("for example 'B2721-001' in the trait table against 'B2721.001' in the marker data"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(folder_files(d.path), (std::vector<std::string>{"in.csv", "traits.csv"}));
}

}  // namespace
