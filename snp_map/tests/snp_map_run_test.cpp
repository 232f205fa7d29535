// snp_map as a user runs it: a simulated family with known order and phases, the map file's
// layout, the same files with 1 and 2 threads, and bad inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

const std::string bin = SUITE_BIN_DIR;

struct map_record {
    std::string name;
    double position;
    std::string p1, p2;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::vector<map_record> read_map(const std::string& path) {
    const std::vector<std::string> lines = lines_of(read_file(path));
    std::vector<map_record> out;
    const int n = std::stoi(lines.at(0));
    for (int k = 1; k <= n; ++k) {
        const std::string& l = lines.at(static_cast<std::size_t>(k));
        std::string name = l.substr(0, 20);
        name.erase(name.find_last_not_of(' ') + 1);
        out.push_back({name, std::stod(l.substr(27, 6)), l.substr(35, 4), l.substr(40, 4)});
    }
    return out;
}

// Runs snp_map with arguments in dir; returns the exit status, standard error in err.
int run_snp_map(const std::string& dir, const std::string& args, std::string& err, const std::string& env = "") {
    const std::string command = "cd '" + dir + "' && " + env + " '" + bin + "/snp_map' " + args + " > out.txt 2> err.txt";
    const int status = std::system(command.c_str());
    err = read_file(dir + "/err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<double> ranks(const std::vector<double>& v) {
    std::vector<int> idx(v.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::sort(idx.begin(), idx.end(), [&](int a, int b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (std::size_t i = 0; i < idx.size();) {
        std::size_t j = i;
        while (j + 1 < idx.size() && v[idx[j + 1]] == v[idx[i]]) ++j;
        for (std::size_t k = i; k <= j; ++k) r[idx[k]] = 0.5 * static_cast<double>(i + j);
        i = j + 1;
    }
    return r;
}

double spearman(const std::vector<double>& a, const std::vector<double>& b) {
    const std::vector<double> ra = ranks(a), rb = ranks(b);
    const double n = static_cast<double>(a.size());
    const double ma = std::accumulate(ra.begin(), ra.end(), 0.0) / n, mb = std::accumulate(rb.begin(), rb.end(), 0.0) / n;
    double num = 0, da = 0, db = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        num += (ra[k] - ma) * (rb[k] - mb);
        da += (ra[k] - ma) * (ra[k] - ma);
        db += (rb[k] - mb) * (rb[k] - mb);
    }
    return num / std::sqrt(da * db);
}

// Markers whose phase in one parent equals the truth after the best renumbering of its homologues.
std::vector<bool> phase_right(const std::vector<std::string>& est, const std::vector<std::string>& truth) {
    std::array<int, 4> perm{0, 1, 2, 3};
    std::vector<bool> best;
    int best_count = -1;
    do {
        std::vector<bool> ok;
        for (std::size_t k = 0; k < est.size(); ++k) {
            std::string renumbered = "    ";
            for (int h = 0; h < 4; ++h) renumbered[h] = est[k][perm[h]];
            ok.push_back(renumbered == truth[k]);
        }
        const int count = static_cast<int>(std::count(ok.begin(), ok.end(), true));
        if (count > best_count) {
            best_count = count;
            best = ok;
        }
    } while (std::next_permutation(perm.begin(), perm.end()));
    return best;
}

// At least 48 of the simulated family's 50 markers placed, in the simulated order (rank
// correlation 0.95) and with the simulated phases in both parents (all but 2 markers).
void expect_simulated_order_and_phases(const std::vector<map_record>& map, std::map<std::string, map_record>& true_of) {
    ASSERT_GE(map.size(), 48u);
    std::vector<double> est, tru;
    std::vector<std::string> e1, e2, t1, t2;
    for (const map_record& m : map) {
        ASSERT_TRUE(true_of.count(m.name)) << m.name;
        est.push_back(m.position);
        tru.push_back(true_of[m.name].position);
        e1.push_back(m.p1);
        e2.push_back(m.p2);
        t1.push_back(true_of[m.name].p1);
        t2.push_back(true_of[m.name].p2);
    }
    EXPECT_GE(std::fabs(spearman(est, tru)), 0.95);
    const std::vector<bool> ok1 = phase_right(e1, t1), ok2 = phase_right(e2, t2);
    int right = 0;
    for (std::size_t k = 0; k < map.size(); ++k) right += ok1[k] && ok2[k];
    EXPECT_GE(right, static_cast<int>(map.size()) - 2);
}

// A simulated chromosome of 50 markers over 60 cM, 200 individuals, its marker lines shuffled.
std::string simulated_family(const std::string& tag) {
    const std::string dir = make_temp_dir(tag);
    const std::string command = "cd '" + dir + "' && '" + bin +
                                "/simulate_cross' --out fam --seed 7 --individuals 200 --chromosomes 1 --markers 50"
                                " --length 60 --missing 0.02 > sim.log 2>&1";
    if (std::system(command.c_str()) != 0) return "";
    std::vector<std::string> lines = lines_of(read_file(dir + "/fam.SNPloc"));
    std::string text = lines[0] + "\r\n";
    std::vector<std::string> markers(lines.begin() + 1, lines.end());
    markers.erase(std::remove(markers.begin(), markers.end(), std::string()), markers.end());
    for (std::size_t k = 0; k < markers.size(); ++k) text += markers[(k * 17 + 3) % markers.size()] + "\r\n";
    write_file(dir + "/fam.SNPloc", text);
    return dir;
}

TEST(SnpMapRun, SimulatedFamilyOrderPhasesLayoutAndThreads) {
    if (!file_exists(bin + "/simulate_cross")) GTEST_SKIP() << "family simulator not built";
    const std::string dir = simulated_family("snp_map_sim");
    ASSERT_FALSE(dir.empty());
    std::string err;
    ASSERT_EQ(run_snp_map(dir, "--one-group --threads 1 fam", err), 0) << err;
    const std::string one_thread = read_file(dir + "/fam_LG1.map");
    const std::vector<map_record> map = read_map(dir + "/fam_LG1.map");
    const std::vector<map_record> truth = read_map(dir + "/fam_chr1.map");
    std::map<std::string, map_record> true_of;
    for (const map_record& t : truth) true_of[t.name] = t;

    expect_simulated_order_and_phases(map, true_of);

    // layout: 44 columns, first marker at 0.00, positions not decreasing, codes 1/2 only
    const std::vector<std::string> lines = lines_of(one_thread);
    EXPECT_EQ(lines[0], std::to_string(map.size()));
    EXPECT_EQ(lines[1].substr(27, 6), "  0.00");
    for (std::size_t k = 1; k < lines.size() && !lines[k].empty(); ++k) {
        EXPECT_EQ(lines[k].size(), 44u);
        EXPECT_EQ(lines[k].substr(20, 7), "       ");
        EXPECT_EQ(lines[k].substr(33, 2), "  ");
        EXPECT_EQ(lines[k][39], ' ');
        EXPECT_EQ(lines[k].find_first_not_of("12", 35), 39u);
    }
    for (std::size_t k = 1; k < map.size(); ++k) EXPECT_GE(map[k].position, map[k - 1].position);
    // the group's marker file lists the same markers in map order
    const std::vector<std::string> group_file = lines_of(read_file(dir + "/fam_LG1.SNPloc"));
    EXPECT_EQ(group_file[1].substr(0, map[0].name.size() + 1), map[0].name + " ");

    // two threads give the same files
    ASSERT_EQ(run_snp_map(dir, "--one-group --threads 2 fam", err), 0) << err;
    EXPECT_EQ(read_file(dir + "/fam_LG1.map"), one_thread);
}

TEST(SnpMapRun, IndividualsOfAnotherCrossLeaveTheMap) {
    // individuals 11, 51 and 151 get scores at random among those the parents can give, as a
    // child of another cross would: the map leaves them out, names them, and keeps its order
    if (!file_exists(bin + "/simulate_cross")) GTEST_SKIP() << "family simulator not built";
    const std::string dir = simulated_family("snp_map_offtype");
    ASSERT_FALSE(dir.empty());
    const std::vector<std::string> lines = lines_of(read_file(dir + "/fam.SNPloc"));
    std::string text = lines[0] + "\r\n";
    unsigned seed = 12345;
    for (std::size_t k = 1; k < lines.size() && !lines[k].empty(); ++k) {
        std::istringstream in(lines[k]);
        std::vector<std::string> field;
        for (std::string f; in >> f;) field.push_back(f);
        const int a = std::stoi(field[1]), b = std::stoi(field[2]);
        std::vector<int> possible;
        for (int d = 0; d <= 4; ++d)
            for (int x = std::max(0, a - 2); x <= std::min(2, a); ++x)
                if (d - x >= std::max(0, b - 2) && d - x <= std::min(2, b)) {
                    possible.push_back(d);
                    break;
                }
        for (int i : {10, 50, 150}) {
            seed = seed * 1103515245u + 12345u;
            field[3 + static_cast<std::size_t>(i)] = std::to_string(possible[(seed >> 16) % possible.size()]);
        }
        std::string line = field[0];
        for (std::size_t f = 1; f < field.size(); ++f) line += " " + field[f];
        text += line + "\r\n";
    }
    write_file(dir + "/fam.SNPloc", text);
    // the sample names of dosage_import beside the marker file name them too
    std::string names = "column\tsample\r\n";
    for (int i = 1; i <= 200; ++i) names += std::to_string(i) + "\tplant_" + std::to_string(i) + "\r\n";
    write_file(dir + "/fam_individuals.tsv", names);
    std::string err;
    ASSERT_EQ(run_snp_map(dir, "--one-group fam", err), 0) << err;
    const std::string report = read_file(dir + "/fam.mapout");
    EXPECT_NE(report.find("individuals whose scores the map leaves out (wrong or recombined far more often than the family's): "
                          "11 (plant_11) 51 (plant_51) 151 (plant_151)\r\n"),
              std::string::npos)
        << report.substr(0, 1500);
    const std::vector<map_record> map = read_map(dir + "/fam_LG1.map");
    std::map<std::string, double> true_position;
    for (const map_record& t : read_map(dir + "/fam_chr1.map")) true_position[t.name] = t.position;
    std::vector<double> est, tru;
    for (const map_record& m : map) {
        est.push_back(m.position);
        tru.push_back(true_position[m.name]);
    }
    ASSERT_GE(map.size(), 48u);
    EXPECT_GE(std::fabs(spearman(est, tru)), 0.95);
}

TEST(SnpMapRun, BadInputs) {
    if (!file_exists(bin + "/simulate_cross") || !file_exists(bin + "/snp_grouping")) GTEST_SKIP() << "programs not built";
    const std::string dir = simulated_family("snp_map_bad");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(run_program(bin, "snp_grouping", dir, "fam\n1\n").exit_code, 0);
    std::string err;

    // a grouping report of another marker file: stops, names both files, leaves no map
    std::string other = read_file(dir + "/fam.SNPloc");
    const std::size_t second_line = other.find('\n') + 1;
    other.replace(second_line, other.find(' ', second_line) - second_line, "renamed");
    write_file(dir + "/bad.SNPloc", other);
    copy_file(dir + "/fam.SNPchi", dir + "/bad.SNPchi");
    EXPECT_EQ(run_snp_map(dir, "bad", err), 1);
    EXPECT_NE(err.find("bad.SNPchi does not belong to the marker file"), std::string::npos) << err;
    EXPECT_NE(err.find("bad.SNPloc"), std::string::npos) << err;
    EXPECT_FALSE(file_exists(dir + "/bad_LG1.map"));
    EXPECT_FALSE(file_exists(dir + "/bad.mapout"));

    // a group of one marker and a marker without any score: reported, the rest mapped
    std::string chi = read_file(dir + "/fam.SNPchi");
    const std::size_t last = chi.rfind("  1\r\n");
    ASSERT_NE(last, std::string::npos);
    chi.replace(last, 5, "  2\r\n");
    write_file(dir + "/fam.SNPchi", chi);
    std::vector<std::string> lines = lines_of(read_file(dir + "/fam.SNPloc"));
    std::istringstream first(lines[1]);
    std::string name, p1, p2;
    first >> name >> p1 >> p2;
    std::string blank = name + " " + p1 + " " + p2;
    for (int i = 0; i < 200; ++i) blank += " 9";
    lines[1] = blank;
    std::string text;
    for (const std::string& l : lines)
        if (!l.empty()) text += l + "\r\n";
    write_file(dir + "/fam.SNPloc", text);
    ASSERT_EQ(run_snp_map(dir, "fam", err), 0) << err;
    const std::string report = read_file(dir + "/fam.mapout");
    EXPECT_NE(report.find(name), std::string::npos);
    EXPECT_NE(report.find("too little linkage information"), std::string::npos);
    // the marker alone in group 2 is linked to group 1 and joins its map
    EXPECT_NE(read_file(dir + "/out.txt").find("Group 1: 1 marker(s) from other groups joined it"), std::string::npos)
        << read_file(dir + "/out.txt");
    EXPECT_TRUE(file_exists(dir + "/fam_LG1.map"));
    EXPECT_FALSE(file_exists(dir + "/fam_LG2.map"));

    // usage errors
    EXPECT_EQ(run_snp_map(dir, "--frobnicate fam", err), 2);
    EXPECT_EQ(run_snp_map(dir, "missing_stem", err), 1);
    EXPECT_NE(err.find("file not found"), std::string::npos) << err;
}

}  // namespace

TEST(SnpMapRun, BothOrdersKeepTheMoreLikelyMap) {
    // --both-orders searches a second order of the kept markers and keeps whichever map is more
    // likely: on the simulated family the map keeps the true order and phases, and it is no less
    // likely than the map of one order (whose order is already the true one here)
    if (!file_exists(bin + "/simulate_cross")) GTEST_SKIP() << "family simulator not built";
    const std::string dir = simulated_family("snp_map_both");
    ASSERT_FALSE(dir.empty());
    auto likelihood = [&]() {
        const std::string report = read_file(dir + "/fam.mapout");
        const std::size_t at = report.find("multipoint log10 likelihood ");
        return at == std::string::npos ? 0.0 : std::stod(report.substr(at + 28));
    };
    std::string err;
    ASSERT_EQ(run_snp_map(dir, "--one-group fam", err), 0) << err;
    const std::vector<map_record> one = read_map(dir + "/fam_LG1.map");
    const double one_l = likelihood();
    ASSERT_EQ(run_snp_map(dir, "--one-group --both-orders fam", err), 0) << err;
    const std::vector<map_record> both = read_map(dir + "/fam_LG1.map");
    std::map<std::string, map_record> true_of;
    for (const map_record& t : read_map(dir + "/fam_chr1.map")) true_of[t.name] = t;
    expect_simulated_order_and_phases(both, true_of);
    if (both.size() == one.size()) EXPECT_GE(likelihood(), one_l - 0.01);
}
