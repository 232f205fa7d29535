// Speed of the EM alone: the jobs of real pairs of a random family, run again and again;
// prints the best CPU time per EM step and per pair over several repetitions.
//
//   pairwise_em_speed [--individuals N] [--markers M] [--repeat K]
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "duplicate_exclusion.h"
#include "kept_markers.h"
#include "marker_files.h"
#include "marker_preparation.h"
#include "pair_fit.h"
#include "pair_configurations.h"
#include "pairwise_family.h"
#include "recombination_em.h"
#include "text_files.h"

namespace {

// CPU time of this thread: the machine may be shared, so wall time would count others' work.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// --help text of this benchmark.
const char* const usage_text =
    "usage: pairwise_em_speed [--individuals N] [--markers M] [--repeat R]\n"
    "Times the recombination-fraction estimation of snp_pairwise on a generated family.\n";
const known_option option_specs[] = {{"individuals", true}, {"markers", true}, {"repeat", true}};

}  // namespace

int main(int argc, char** argv) {
    parse_command_line(argc, argv, "pairwise_em_speed", option_specs, usage_text, 0, 0);

    family_shape shape;
    shape.markers = 300;
    int repeat = 7;
    for (int a = 1; a + 1 < argc; a += 2) {
        const std::string arg = argv[a];
        if (arg == "--individuals") shape.individuals = std::atoi(argv[a + 1]);
        else if (arg == "--markers") shape.markers = std::atoi(argv[a + 1]);
        else if (arg == "--repeat") repeat = std::atoi(argv[a + 1]);
    }
    const std::string path = "/tmp/pairwise_em_speed.SNPloc";
    write_random_family(path, shape);
    const marker_scores data = read_snp_marker_file(open_input(3, path));
    kept_markers kept = copy_kept_markers(data, keep_all_markers(data));
    test_kept_markers(kept, nullptr);
    const configuration_catalogue catalogue = build_configuration_catalogue();

    // The EM jobs of every pair: compatible configurations, observed classes in lanes.
    std::vector<em_job> jobs;
    std::vector<em_block> blocks;
    long long pairs = 0;
    for (int i = 0; i + 1 < kept.count; ++i)
        for (int j = i + 1; j < kept.count; ++j) {
            const observed_table t = tabulate_pair(kept, i, j);
            ++pairs;
            if (t.n == 0) continue;
            const configuration_set& set =
                catalogue.sets[dosage_combination(kept.p1_dosage[i], kept.p2_dosage[i], kept.p1_dosage[j], kept.p2_dosage[j])];
            for (const pair_configuration& cfg : set.items) {
                if ((t.mask & ~cfg.class_mask) != 0) continue;
                queue_em_job(cfg, t, t.mask, t.n, jobs, blocks);
            }
        }
    double best = 1e300;
    long long steps = 0;
    for (int k = 0; k < repeat; ++k) {
        const double t0 = cpu_seconds();
        // in slices of 64 jobs, as the pair loop runs them
        for (std::size_t at = 0; at < jobs.size(); at += 64)
            run_em_jobs(jobs.data() + at, static_cast<int>(std::min<std::size_t>(64, jobs.size() - at)), blocks.data());
        best = std::min(best, cpu_seconds() - t0);
        steps = 0;
        for (const em_job& j : jobs) steps += j.steps;
    }
    std::printf("%lld pairs, %zu EM jobs (all configurations, no sharing), %lld steps: best %.3f CPU s, %.2f ns per step, %.0f pairs per CPU second\n",
                pairs, jobs.size(), steps, best, best * 1e9 / static_cast<double>(steps), pairs / best);
    return 0;
}
