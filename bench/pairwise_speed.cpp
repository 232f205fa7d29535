// Speed of snp_pairwise: the pair analysis alone (one thread, records formatted and written
// to /dev/null), then whole runs of the built program with 1 and 2 threads (wall time, CPU
// time, peak memory).
//
//   pairwise_speed [--snploc FILE] [--individuals N] [--markers M] [--program PATH]
//                  [--work DIR] [--skip-program] [--skip-analysis]
#include <omp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "duplicate_exclusion.h"
#include "kept_markers.h"
#include "marker_files.h"
#include "marker_preparation.h"
#include "pair_analysis.h"
#include "pair_configurations.h"
#include "pairwise_family.h"
#include "text_files.h"

namespace fs = std::filesystem;

namespace {

// Wall seconds on the steady clock, which setting the system clock does not move.
double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Counts only the calling thread; the analysis below runs on this thread alone.
double thread_cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Prepares the markers the same way the program does, then calls analyse_pairs_of_marker once for
// each marker i. Each call fills row with the results of the pairs (i, j > i) and writes their
// records to the /dev/null sink.
void time_analysis(const std::string& snploc) {
    in_file* in = open_input(3, snploc);
    const marker_scores data = read_snp_marker_file(in);
    kept_markers kept = copy_kept_markers(data, keep_all_markers(data));
    test_kept_markers(kept, nullptr);
    const configuration_catalogue catalogue = build_configuration_catalogue();
    const pair_context context{&kept, &catalogue, false};
    out_file* sink = open_output(8, "/dev/null");
    thread_files files{sink, nullptr};
    pair_fit_scratch scratch;
    // Sized for the largest set of partners, kept.count - 1 for i = 0.
    std::vector<pair_result> row(static_cast<std::size_t>(kept.count));
    long long pairs = 0, analysed = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_seconds();
    for (int i = 0; i + 1 < kept.count; ++i) {
        analyse_pairs_of_marker(context, i, files, row.data(), scratch);
        // Marker i has kept.count - 1 - i later partners, so the total is count*(count-1)/2. For
        // example, 4 markers give 3+2+1 = 6.
        pairs += kept.count - 1 - i;
        // Only the first kept.count - 1 - i entries belong to marker i; later entries still hold
        // earlier rows.
        for (int j = 0; j < kept.count - 1 - i; ++j) analysed += row[static_cast<std::size_t>(j)].analysed;
    }
    const double wall = seconds_since(t0), cpu = thread_cpu_seconds() - c0;
    std::printf("pair analysis, 1 thread, report to /dev/null: %lld pairs (%lld with a phase) in %.2f s wall, %.2f s CPU\n",
                pairs, analysed, wall, cpu);
    std::printf("  %.0f pairs/s wall, %.0f pairs per CPU second\n", pairs / wall, pairs / cpu);
    close_output(sink);
}

// status stays -1 unless the child exits normally, for example when a signal ends it.
struct program_run {
    double wall = 0, cpu = 0;
    long peak_kb = 0;
    int status = -1;
};

// The program reads its answers from stdin: the answers file gives the stem, then n twice. The
// child moves into dir so that the stem resolves there. It drops the program's stdout, takes its
// thread count from OMP_NUM_THREADS, and exits 127 if chdir or exec fails.
program_run run_program_once(const std::string& program, const std::string& dir, const std::string& stem, int threads) {
    const std::string answers = dir + "/answers.txt";
    std::FILE* f = std::fopen(answers.c_str(), "w");
    std::fprintf(f, "%s\nn\nn\n", stem.c_str());
    std::fclose(f);
    program_run r;
    // Without this flush, pending output would be copied into the child, and its freopen of stdout
    // would print that text a second time.
    std::fflush(stdout);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        std::freopen(answers.c_str(), "r", stdin);
        std::freopen("/dev/null", "w", stdout);
        const std::string t = std::to_string(threads);
        setenv("OMP_NUM_THREADS", t.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 also returns the child's resource use: ru_maxrss is in kilobytes on Linux, and user
    // plus system time is its CPU.
    wait4(pid, &status, 0, &usage);
    r.wall = seconds_since(t0);
    r.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
    r.peak_kb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The stem is fixed, so every file the program writes starts with it. Its outputs are summed, then
// removed after each run, so the 2-thread run starts with only the input in the folder and its
// size counts its own files alone.
void time_program(const std::string& program, const std::string& snploc, const std::string& work, long long pairs) {
    fs::create_directories(work);
    const std::string stem = "bench";
    fs::copy_file(snploc, work + "/" + stem + ".SNPloc", fs::copy_options::overwrite_existing);
    double one = 0;
    for (int threads : {1, 2}) {
        const program_run r = run_program_once(program, work, stem, threads);
        std::uintmax_t bytes = 0;
        // rfind(stem, 0) == 0 tests whether the file name starts with stem.
        for (const auto& e : fs::directory_iterator(work))
            if (e.path().filename().string().rfind(stem, 0) == 0 && e.path().extension() != ".SNPloc")
                bytes += e.file_size();
        // A space stands in for the plural s, which keeps the 1- and 2-thread lines aligned.
        std::printf("snp_pairwise, %d thread%s: exit %d, %.2f s wall, %.2f s CPU, peak memory %.1f MB, output %.0f MB\n",
                    threads, threads > 1 ? "s" : " ", r.status, r.wall, r.cpu, r.peak_kb / 1024.0, bytes / 1048576.0);
        std::printf("  %.0f pairs/s wall, %.0f pairs per CPU second", pairs / r.wall, pairs / r.cpu);
        // Speed-up is the 1-thread wall time over this wall time. For example, 10 s and 6 s give
        // 1.67.
        if (threads == 1) one = r.wall;
        else std::printf(", speed-up over 1 thread %.2f", one / r.wall);
        std::printf("\n");
        for (const auto& e : fs::directory_iterator(work))
            if (e.path().filename().string().rfind(stem, 0) == 0 && e.path().extension() != ".SNPloc") fs::remove(e.path());
    }
}

// --help text of this benchmark.
const char* const usage_text =
    "usage: pairwise_speed [--snploc FILE | --individuals N --markers M] [--program PATH]\n"
    "                      [--work DIR] [--skip-program] [--skip-analysis]\n"
    "Times the pair analysis and whole runs of snp_pairwise on a file or a generated family.\n";
// Used only to check options and answer --help; main reads the values again in its own loop.
const known_option option_specs[] = {{"snploc", true}, {"individuals", true},   {"markers", true},
                                    {"program", true}, {"work", true},          {"skip-program", false},
                                    {"skip-analysis", false}};

}  // namespace

int main(int argc, char** argv) {
    // The result is unused: this call only rejects unknown options and handles --help and
    // --version.
    parse_command_line(argc, argv, "pairwise_speed", option_specs, usage_text, 0, 0);

    // the program sits beside this benchmark in the build's bin folder
    std::string snploc, program = (fs::read_symlink("/proc/self/exe").parent_path() / "snp_pairwise").string();
    std::string work = "/tmp/pairwise_speed";
    family_shape shape;
    bool run_program = true, run_analysis = true;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        // Consumes the next argument, or yields an empty string when none is left.
        auto value = [&]() { return a + 1 < argc ? std::string(argv[++a]) : std::string(); };
        if (arg == "--snploc") snploc = value();
        else if (arg == "--individuals") shape.individuals = std::atoi(value().c_str());
        else if (arg == "--markers") shape.markers = std::atoi(value().c_str());
        else if (arg == "--program") program = value();
        else if (arg == "--work") work = value();
        else if (arg == "--skip-program") run_program = false;
        else if (arg == "--skip-analysis") run_analysis = false;
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    // With no file given, a family is generated in the work folder.
    if (snploc.empty()) {
        fs::create_directories(work);
        snploc = work + "/family.SNPloc";
        write_random_family(snploc, shape);
        // The 1% printed here matches the family_shape default of missing.
        std::printf("random family: %d individuals, %d markers, 1%% missing\n", shape.individuals, shape.markers);
    } else {
        std::printf("family: %s\n", snploc.c_str());
    }
    long long markers = 0;
    {
        std::FILE* f = std::fopen(snploc.c_str(), "r");
        long long individuals = 0;
        // Only the header is read, to count the pairs; an unreadable file ends the benchmark with
        // 1.
        if (!f || std::fscanf(f, "%lld %lld", &individuals, &markers) != 2) return 1;
        std::fclose(f);
    }
    // For example, 2000 markers give 1999000 pairs.
    const long long pairs = markers * (markers - 1) / 2;
    if (run_analysis) time_analysis(snploc);
    if (run_program) {
        if (!fs::exists(program)) {
            std::fprintf(stderr, "no program at %s (use --program)\n", program.c_str());
            return 1;
        }
        // Made absolute because the child changes into the run folder before exec, where a
        // relative path would no longer resolve.
        time_program(fs::absolute(program).string(), snploc, work + "/run", pairs);
    }
    return 0;
}
