// The chi-square tests of every marker pair in one parallel region.
#include "parallel_pair_tests.h"

#include "free_form.h"
#include "marker_pair_tests.h"

std::vector<double> test_marker_pairs_parallel(const marker_scores& data, out_file* progress) {
    const int n = data.marker_count;
    marker_classes classes = make_marker_classes(data);
    std::vector<double> probability(triangle_size(n));

#pragma omp parallel
    {
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n; ++i) {
            if (progress) {
#pragma omp critical(snp_distance_console)
                write_free(progress, "pr");
            }
            classify_marker(data, i, classes);
        }
        // The implicit barrier above completes every class list before any test reads one.
#pragma omp for schedule(dynamic, 1)
        for (int i = 0; i < n - 1; ++i) {
            if (progress) {
#pragma omp critical(snp_distance_console)
                write_free(progress, "pr", i + 1);
            }
            for (int j = i + 1; j < n; ++j) probability[triangle_index(i, j)] = test_marker_pair(classes, i, j);
        }
    }
    return probability;
}
