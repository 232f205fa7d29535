// Timing of snp_grouping and snp_distance on a family of thousands of markers: the pair tests,
// the agglomeration (against the direct scan of the whole triangle on a subset), and whole
// program runs. Usage: grouping_speed [file.SNPloc]  (default: a generated family of
// 5,000 markers x 250 individuals on 12 chromosomes).
#include <omp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "map_function.h"
#include "average_linkage.h"
#include "command_line.h"
#include "marker_files.h"
#include "marker_pair_tests.h"
#include "parallel_pair_tests.h"
#include "run_program.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Processor time of this process (all its threads), and of its finished children.
double cpu_seconds() {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}
double children_cpu_seconds() {
    struct rusage u;
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + 1e-6 * (u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// A full-sib family: each parent's four homologues pair as (1,2) and (3,4); a gamete takes
// one homologue of each pair and switches within a pair between adjacent markers with the
// Haldane recombination fraction. Markers are written in random order, 2% scores missing.
std::string make_family(int markers, int individuals, int chromosomes, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct locus {
        int chromosome;
        double position;
        int allele[8];  // homologues 1-4 of P1, 5-8 of P2
    };
    std::vector<locus> loci(markers);
    const int dosage_weights[5] = {5, 40, 35, 15, 5};
    std::discrete_distribution<int> dosage(dosage_weights, dosage_weights + 5);
    for (int m = 0; m < markers; ++m) {
        locus& l = loci[m];
        l.chromosome = m * chromosomes / markers;
        l.position = 100.0 * unit(random);
        for (int p = 0; p < 2; ++p) {
            int order[4] = {0, 1, 2, 3};
            std::shuffle(order, order + 4, random);
            const int d = dosage(random);
            for (int h = 0; h < 4; ++h) l.allele[4 * p + order[h]] = h < d ? 1 : 0;
        }
    }
    std::sort(loci.begin(), loci.end(), [](const locus& a, const locus& b) {
        return a.chromosome != b.chromosome ? a.chromosome < b.chromosome : a.position < b.position;
    });
    std::vector<std::vector<int>> scores(markers, std::vector<int>(individuals));
    for (int k = 0; k < individuals; ++k) {
        int track[4] = {};  // P1 pair (1,2), P1 pair (3,4), P2 pair (5,6), P2 pair (7,8)
        for (int m = 0; m < markers; ++m) {
            const bool new_chromosome = m == 0 || loci[m].chromosome != loci[m - 1].chromosome;
            const double r = new_chromosome ? 0.5
                                            : haldane_recombination(loci[m].position - loci[m - 1].position);
            for (int t = 0; t < 4; ++t)
                if (unit(random) < r) track[t] ^= 1;
            int d = 0;
            for (int t = 0; t < 4; ++t) d += loci[m].allele[2 * t + track[t]];
            scores[m][k] = unit(random) < 0.02 ? 9 : d;
        }
    }
    std::vector<int> order(markers);
    for (int m = 0; m < markers; ++m) order[m] = m;
    std::shuffle(order.begin(), order.end(), random);
    std::string text = std::to_string(individuals) + " " + std::to_string(markers) + "\n";
    for (int m : order) {
        const locus& l = loci[m];
        const int p1 = l.allele[0] + l.allele[1] + l.allele[2] + l.allele[3];
        const int p2 = l.allele[4] + l.allele[5] + l.allele[6] + l.allele[7];
        text += "c" + std::to_string(l.chromosome + 1) + "_m" + std::to_string(m + 1) + " " + std::to_string(p1) +
                " " + std::to_string(p2);
        for (int v : scores[m]) text += " " + std::to_string(v);
        text += "\n";
    }
    return text;
}

// The reference agglomeration: the whole triangle scanned at every step.
std::vector<cluster_join> agglomerate_direct(int n, std::vector<double> d) {
    std::vector<char> active(n, 1);
    std::vector<double> size(n, 1.0);
    std::vector<cluster_join> joins;
    auto cell = [&](int a, int b) -> double& { return a < b ? d[triangle_index(a, b)] : d[triangle_index(b, a)]; };
    for (int step = 1; step < n; ++step) {
        double best = std::numeric_limits<double>::infinity();
        int bh = -1, bg = -1;
        for (int g = 1; g < n; ++g) {
            if (!active[g]) continue;
            const double* column = d.data() + triangle_index(0, g);
            for (int h = 0; h < g; ++h)
                if (active[h] && column[h] <= best) {
                    best = column[h];
                    bh = h;
                    bg = g;
                }
        }
        joins.push_back({best, bh, bg});
        active[bh] = 0;
        for (int k = 0; k < n; ++k)
            if (active[k] && k != bg)
                cell(k, bg) = (size[bg] * cell(k, bg) + size[bh] * cell(k, bh)) * (1.0 / (size[bg] + size[bh]));
        size[bg] += size[bh];
    }
    return joins;
}

// Runs a program; prints its wall-clock and processor time.
void timed_run(const char* what, const std::string& program, const std::string& dir, const std::string& answers,
               const std::vector<std::string>& env) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = children_cpu_seconds();
    run_result r = run_program(SUITE_BIN_DIR, program, dir, answers, env, 3600);
    const double wall = seconds_since(start);
    const double cpu = children_cpu_seconds() - cpu_start;
    if (r.exit_code != 0) std::printf("  %s failed: %s\n", program.c_str(), r.err.c_str());
    std::printf("%-40s %7.2f s wall, %7.2f s processor\n", what, wall, cpu);
}

// Wall-clock and processor time of a piece of work in this process.
struct stopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = cpu_seconds();
    void print(const char* what) const {
        std::printf("%-40s %7.2f s wall, %7.2f s processor\n", what, seconds_since(wall), cpu_seconds() - cpu);
    }
};

// --help text of this benchmark.
const char* const usage_text =
    "usage: grouping_speed [FILE.SNPloc]\n"
    "Times the pair tests, the clustering and whole runs of snp_grouping and snp_distance on\n"
    "FILE (default: a generated family of 5000 markers x 250 individuals).\n";

}  // namespace

int main(int argc, char** argv) {
    parse_command_line(argc, argv, "grouping_speed", {}, usage_text, 0, 1);

    const std::string dir = make_temp_dir("grouping_speed");
    const std::string stem = "family";
    if (argc > 1) {
        fs::copy_file(argv[1], dir + "/" + stem + ".SNPloc");
    } else {
        write_file(dir + "/" + stem + ".SNPloc", make_family(5000, 250, 12, 4711));
    }

    in_file* input = open_input(3, dir + "/" + stem + ".SNPloc");
    const marker_scores data = read_snp_marker_file(input);
    const int n = data.marker_count;
    std::printf("family: %d markers x %d individuals, %lld pairs\n", n, data.individual_count,
                static_cast<long long>(triangle_size(n)));

    // Whole runs first, while this process is small (a child's peak memory counts what it
    // shares with this process before it starts the program).
    timed_run("snp_grouping end to end", "snp_grouping", dir, stem + "\n12\n", {});
    timed_run("snp_distance end to end, 1 thread", "snp_distance", dir, stem + "\n", {"OMP_NUM_THREADS=1"});
    timed_run("snp_distance end to end, 2 threads", "snp_distance", dir, stem + "\n", {"OMP_NUM_THREADS=2"});
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("largest peak memory of a program run: %.0f MB\n", usage.ru_maxrss / 1024.0);

    std::printf("(processor time is the figure to trust on a shared machine)\n");
    stopwatch tests_watch;
    std::vector<double> distance = test_marker_pairs(data);
    tests_watch.print("pair tests, serial");

    for (int threads : {1, 2}) {
        omp_set_num_threads(threads);
        stopwatch watch;
        std::vector<double> parallel = test_marker_pairs_parallel(data, nullptr);
        watch.print(threads == 1 ? "pair tests, parallel region, 1 thread" : "pair tests, parallel region, 2 threads");
    }

    for (double& d : distance) d = marker_distance(d);
    std::vector<double> work = distance;
    stopwatch agglomeration_watch;
    std::vector<cluster_join> joins = agglomerate(n, work, nullptr);
    agglomeration_watch.print("agglomeration, all markers");

    // Matrices full of ties: every distance 0.99 (markers without linkage information), and
    // exact zeros and 0.99 at random (tight linkage groups).
    {
        std::vector<double> equal(triangle_size(n), 0.99);
        stopwatch watch;
        agglomerate(n, equal, nullptr);
        watch.print("agglomeration, every distance 0.99");
        std::mt19937 random(3);
        std::vector<double> two_levels(triangle_size(n));
        for (double& d : two_levels) d = random() % 4 == 0 ? 0.0 : 0.99;
        stopwatch watch2;
        agglomerate(n, two_levels, nullptr);
        watch2.print("agglomeration, 0 and 0.99 at random");
    }

    // The direct scan on the first markers only: O(n^3).
    const int subset = std::min(n, 1500);
    std::vector<double> part(triangle_size(subset));
    for (int g = 1; g < subset; ++g)
        for (int h = 0; h < g; ++h) part[triangle_index(h, g)] = distance[triangle_index(h, g)];
    double start = cpu_seconds();
    std::vector<cluster_join> direct = agglomerate_direct(subset, part);
    const double direct_time = cpu_seconds() - start;
    start = cpu_seconds();
    std::vector<cluster_join> fast = agglomerate(subset, part, nullptr);
    const double fast_time = cpu_seconds() - start;
    bool same = direct.size() == fast.size();
    for (std::size_t s = 0; same && s < fast.size(); ++s)
        same = fast[s].h == direct[s].h && fast[s].g == direct[s].g && fast[s].height == direct[s].height;
    std::printf("first %d markers: direct scan %.2f s, fast %.3f s processor, same merges: %s\n", subset, direct_time,
                fast_time, same ? "yes" : "NO");

    fs::remove_all(dir);
    return 0;
}
