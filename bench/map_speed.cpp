// Times snp_map as a user runs it: snp_grouping into the given number of groups, then snp_map on
// every group, with 1 and with 2 threads. Prints wall and CPU seconds, the largest resident memory
// and snp_map's line per group. Without a marker file it simulates a family (3 chromosomes of 130
// markers over 130 cM, 200 individuals, 2% missing).
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_line.h"
#include "run_program.h"

namespace {

const char usage[] =
    "usage: map_speed [--groups N] [FILE.SNPloc]\n"
    "Groups FILE.SNPloc with snp_grouping (N groups, default 12; 3 for the simulated family) and\n"
    "times snp_map on it with 1 and 2 threads: wall and CPU seconds, largest resident memory.\n";

const known_option known_options[] = {{"groups", true}};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Runs a shell command and returns wall seconds; CPU seconds and peak memory (kB) of the child.
double timed(const std::string& command, double& cpu, long& peak_kb) {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const double start = now();
    const int status = std::system(command.c_str());
    const double wall = now() - start;
    getrusage(RUSAGE_CHILDREN, &after);
    cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
          1e-6 * ((after.ru_utime.tv_usec - before.ru_utime.tv_usec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec));
    peak_kb = after.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "map_speed: failed: %s\n", command.c_str());
        std::exit(1);
    }
    return wall;
}

}  // namespace

int main(int argc, char** argv) {
    const command_options options = parse_command_line(argc, argv, "map_speed", known_options, usage, 0, 1);
    const std::string bin = SUITE_BIN_DIR;
    const std::string dir = make_temp_dir("map_speed");
    int groups = static_cast<int>(option_integer(options, "groups", options.positional.empty() ? 3 : 12, 1, 100000));
    double cpu = 0;
    long peak = 0;
    if (options.positional.empty()) {
        timed("cd '" + dir + "' && '" + bin + "/simulate_cross' --out fam --seed 21 --individuals 200 --chromosomes 3 "
              "--markers 130 --length 130 --missing 0.02 > /dev/null", cpu, peak);
    } else {
        copy_file(options.positional[0], dir + "/fam.SNPloc");
    }
    const double grouping = timed("cd '" + dir + "' && printf 'fam\\n" + std::to_string(groups) + "\\n' | '" + bin +
                                  "/snp_grouping' > /dev/null", cpu, peak);
    std::printf("snp_grouping (%d groups): %.1f s wall\n", groups, grouping);
    std::fflush(stdout);
    for (int threads : {1, 2}) {
        const double wall = timed("cd '" + dir + "' && '" + bin + "/snp_map' --threads " + std::to_string(threads) +
                                  " fam > map.log", cpu, peak);
        std::printf("snp_map, %d thread%s: %.1f s wall, %.1f s CPU, largest resident memory of a run so far %.0f MB\n",
                    threads, threads > 1 ? "s" : "", wall, cpu, peak / 1024.0);
        std::fflush(stdout);
    }
    std::printf("%s", read_file(dir + "/map.log").c_str());
    return 0;
}
