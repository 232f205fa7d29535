// The real rose VCFs and the potato table: every dosage written must be what a direct reading
// of the file gives (read here a second way, line by line with zlib), every skipped site counted.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "import_test_support.h"

namespace {

// Empty parts are kept: "a,,b" gives a, "", b; a trailing separator gives a last empty part; and
// an empty string gives one empty part.
std::vector<std::string> split(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find(separator, start);
        parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Lines of a plain or gzip file, without CR LF or LF.
std::vector<std::string> gz_lines(const std::string& path) {
    // gzread also reads a file that is not gzip-compressed as it stands, so the plain rose VCF
    // goes through the same path.
    gzFile f = gzopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    std::string text;
    char chunk[1 << 16];
    // Reads 64 KiB at a time until gzread returns 0 at the end or a negative value on an error.
    for (int n; (n = gzread(f, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
    gzclose(f);
    std::vector<std::string> lines = split(text, '\n');
    // The final newline would leave one empty part after the split, so it is dropped. A CR left
    // from a CR LF end is removed from each line.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (std::string& l : lines)
        if (!l.empty() && l.back() == '\r') l.pop_back();
    return lines;
}

// The ALT copies of a tetraploid GT written as text; 9 when any allele is missing.
int gt_dosage(const std::string& field) {
    // The GT is the text before the first colon. '|' becomes '/' so that phased and unphased calls
    // split alike. For example, "0|1|1|1:9" gives the alleles 0, 1, 1, 1 and a dosage of 3. Any
    // "." allele, whether a lone "." or "./././.", gives 9. Only alleles written "1" are counted.
    const std::string gt = field.substr(0, field.find(':'));
    std::string normal = gt;
    std::replace(normal.begin(), normal.end(), '|', '/');
    const std::vector<std::string> alleles = split(normal, '/');
    if (std::find(alleles.begin(), alleles.end(), ".") != alleles.end()) return 9;
    EXPECT_EQ(alleles.size(), 4u) << gt;
    return static_cast<int>(std::count(alleles.begin(), alleles.end(), "1"));
}

struct expected_import {
    std::vector<std::string> offspring;
    long records = 0, multiallelic = 0;
    std::vector<written_marker> markers;
};

expected_import read_vcf_directly(const std::string& path) {
    expected_import e;
    std::vector<std::string> samples;
    for (const std::string& line : gz_lines(path)) {
        // Meta lines start with "##". The single "#" line gives the sample names from the tenth
        // column on, and every sample other than P1 and P2 is an offspring, in file order.
        if (line.rfind("##", 0) == 0) continue;
        const std::vector<std::string> f = split(line, '\t');
        if (line[0] == '#') {
            samples.assign(f.begin() + 9, f.end());
            for (const std::string& s : samples)
                if (s != "P1" && s != "P2") e.offspring.push_back(s);
            continue;
        }
        ++e.records;
        // A comma in ALT marks a site with more than one ALT allele. It is counted as read, then
        // skipped, as the importer does.
        if (f[4].find(',') != std::string::npos) {
            ++e.multiallelic;
            continue;
        }
        written_marker m;
        // A record without an ID is named CHROM_POS, as in chr1_400.
        m.name = f[2] == "." ? f[0] + "_" + f[1] : f[2];
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const int d = gt_dosage(f[9 + k]);
            if (samples[k] == "P1") m.p1 = d;
            else if (samples[k] == "P2") m.p2 = d;
            else m.dosages.push_back(d);
        }
        e.markers.push_back(m);
    }
    return e;
}

// The potato table: snp_name, P1, P2, sequence, sequence_position, then the individuals; 5 = missing.
expected_import read_table_directly(const std::string& path) {
    // The table is split on commas only, and quotes are not handled. Offspring start at the sixth
    // column (index 5). A cell of 5 is missing (9), and any other cell is read with std::stoi.
    expected_import e;
    const std::vector<std::string> lines = gz_lines(path);
    const std::vector<std::string> header = split(lines[0], ',');
    e.offspring.assign(header.begin() + 5, header.end());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = split(lines[i], ',');
        ++e.records;
        written_marker m;
        m.name = f[0];
        const auto dosage = [](const std::string& cell) { return cell == "5" ? 9 : std::stoi(cell); };
        m.p1 = dosage(f[1]);
        m.p2 = dosage(f[2]);
        for (std::size_t k = 5; k < f.size(); ++k) m.dosages.push_back(dosage(f[k]));
        e.markers.push_back(m);
    }
    return e;
}

struct real_file {
    const char* file;
    bool table;
    long sites, biallelic;   // as documented with the data
};

// Lets GoogleTest name a failing parameter by its file instead of printing its bytes.
void PrintTo(const real_file& c, std::ostream* os) { *os << c.file; }

class RealFiles : public testing::TestWithParam<real_file> {};

TEST_P(RealFiles, EveryDosageAsTheFileGivesIt) {
    const real_file& c = GetParam();
    const std::string path = std::string(FIXTURE_DIR) + "/" + c.file;
    const std::string dir = make_temp_dir("import_real");
    const run_result r = run_import(dir, {path, "fam"});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    const expected_import e = c.table ? read_table_directly(path) : read_vcf_directly(path);
    // These two checks test the second reading itself against the counts documented with the data,
    // before it is used to judge the written files.
    EXPECT_EQ(e.records, c.sites);
    EXPECT_EQ(e.records - e.multiallelic, c.biallelic);

    // .loc: every biallelic site, in file order
    const written_marker_file loc = read_marker_file(dir + "/fam.loc");
    EXPECT_EQ(loc.individuals, static_cast<int>(e.offspring.size()));
    ASSERT_EQ(loc.markers.size(), e.markers.size());
    for (std::size_t k = 0; k < e.markers.size(); ++k) {
        const written_marker& w = loc.markers[k];
        const written_marker& x = e.markers[k];
        // .loc keeps the first 40 characters of a name, and .SNPloc the first 30.
        EXPECT_EQ(w.name, x.name.substr(0, 40));
        EXPECT_EQ(w.p1, x.p1) << x.name;
        EXPECT_EQ(w.p2, x.p2) << x.name;
        EXPECT_EQ(w.dosages, x.dosages) << x.name;
    }
    // .SNPloc: the markers whose two parental dosages are known
    const written_marker_file snp = read_marker_file(dir + "/fam.SNPloc");
    // next walks .SNPloc in step with the markers whose two parents are known. Markers with a 9
    // for either parent are passed over, and .SNPloc must hold no marker beyond them.
    std::size_t next = 0;
    for (const written_marker& x : e.markers) {
        if (x.p1 == 9 || x.p2 == 9) continue;
        ASSERT_LT(next, snp.markers.size());
        EXPECT_EQ(snp.markers[next].name, x.name.substr(0, 30));
        EXPECT_EQ(snp.markers[next].dosages, x.dosages) << x.name;
        ++next;
    }
    EXPECT_EQ(next, snp.markers.size());

    // the individuals in marker-file order
    std::string individuals = "column\tsample\n";
    for (std::size_t i = 0; i < e.offspring.size(); ++i) individuals += std::to_string(i + 1) + "\t" + e.offspring[i] + "\n";
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/fam_individuals.tsv")), individuals);

    // the report counts what was read and skipped
    const std::string report = crlf_to_lf(read_file(dir + "/fam_import.txt"));
    const auto count_after = [&](const std::string& label) { return report_count(report, label); };
    // Tables report their read count under "read (markers)" and VCFs under "read". Only VCFs
    // report the sites skipped for extra ALT alleles, their sites minus their biallelic ones.
    EXPECT_EQ(count_after(c.table ? "read (markers)" : "read"), c.sites);
    if (!c.table) {
        EXPECT_EQ(count_after("skipped: more than one ALT allele"), c.sites - c.biallelic);
    }
    EXPECT_EQ(count_after("kept: markers in the .loc file"), c.biallelic);
    std::filesystem::remove_all(dir);
}

// A table has no ALT column, so the potato sites and biallelic sites are the same number.
INSTANTIATE_TEST_SUITE_P(Fixtures, RealFiles,
                         testing::Values(real_file{"rose_lone_dot_missing.vcf.gz", false, 428, 379},
                                         real_file{"rose_dotted_missing.vcf.gz", false, 315, 296},
                                         real_file{"rose_dosage_caller.vcf", false, 64, 64},
                                         real_file{"potato_dosages.csv.gz", true, 2225, 2225}));

// A few cells read by eye from the files, so that the second reading above is itself checked.
TEST(RealFiles, CellsReadByEye) {
    // A parent dosage of -1 means it is not checked for that file. Each individual's column is its
    // 1-based place among the offspring, so column 1 of the potato table is B2721.001.
    struct cell {
        const char* file;
        const char* marker;
        int p1, p2;
        std::vector<std::pair<int, int>> individuals;   // (column, dosage)
    };
    const std::vector<cell> cells = {
        // P1 0/0/0/0, P2 a lone ".", sample 100 (the first column) ".", sample 101 0/0/0/0
        {"rose_lone_dot_missing.vcf.gz", "Chr04_109092", 0, 9, {{1, 9}, {2, 0}}},
        // sample 1 0/0/0/0, sample 100 ./././.
        {"rose_dotted_missing.vcf.gz", "Chr04_109237", -1, -1, {{1, 0}, {2, 9}}},
        // P1 0/1/1/1, P2 0/0/0/0, sample 1 0/1/1/1, sample 100 0/0/0/1
        {"rose_dosage_caller.vcf", "Chr01_315746", 3, 0, {{1, 3}, {2, 1}}},
        // c2_38819: P1 2, P2 3, B2721.001 3 and a 5 (missing) in the 22nd individual's column
        {"potato_dosages.csv.gz", "c2_38819", 2, 3, {{1, 3}, {22, 9}}},
    };
    for (const cell& c : cells) {
        const std::string dir = make_temp_dir("import_cells");
        ASSERT_EQ(run_import(dir, {std::string(FIXTURE_DIR) + "/" + c.file, "fam"}).exit_code, 0) << c.file;
        const written_marker_file loc = read_marker_file(dir + "/fam.loc");
        const auto m = std::find_if(loc.markers.begin(), loc.markers.end(),
                                    [&](const written_marker& w) { return w.name == c.marker; });
        ASSERT_NE(m, loc.markers.end()) << c.marker;
        // The dotted rose file leaves both parents unchecked, so only its two offspring cells are
        // compared.
        if (c.p1 >= 0) {
            EXPECT_EQ(m->p1, c.p1) << c.marker;
        }
        if (c.p2 >= 0) {
            EXPECT_EQ(m->p2, c.p2) << c.marker;
        }
        for (const auto& [column, dosage] : c.individuals)
            EXPECT_EQ(m->dosages[static_cast<std::size_t>(column - 1)], dosage) << c.marker << " column " << column;
        std::filesystem::remove_all(dir);
    }
}

// The imported rose family runs through the pair analysis and the grouping.
TEST(RealFiles, RoseFamilyRunsThroughPairwiseAndGrouping) {
    const std::string dir = make_temp_dir("import_pipeline");
    ASSERT_EQ(run_import(dir, {std::string(FIXTURE_DIR) + "/rose_dosage_caller.vcf", "rose"}).exit_code, 0);
    // The two programs take their answers on standard input, starting with the stem rose given to
    // the import. The test checks only that each exits with 0 and writes its file: .SNPpwd, and
    // .SNPchi holding "Final grouping".
    const run_result pairwise = run_program(SUITE_BIN_DIR, "snp_pairwise", dir, "rose\nn\ny\n");
    EXPECT_EQ(pairwise.exit_code, 0) << pairwise.err;
    EXPECT_TRUE(file_exists(dir + "/rose.SNPpwd"));
    const run_result grouping = run_program(SUITE_BIN_DIR, "snp_grouping", dir, "rose\n2\n");
    EXPECT_EQ(grouping.exit_code, 0) << grouping.err;
    EXPECT_NE(read_file(dir + "/rose.SNPchi").find("Final grouping"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
