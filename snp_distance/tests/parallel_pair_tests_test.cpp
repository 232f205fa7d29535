// The parallel pair tests give bitwise the probabilities of the serial ones, whatever the
// number of threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <random>
#include <string>
#include <vector>

#include "marker_pair_tests.h"
#include "parallel_pair_tests.h"

namespace {

// Random family with dosages 0 to 4, some missing, some markers duplex in both parents.
marker_scores random_family(int individuals, int markers, unsigned seed) {
    std::mt19937 random(seed);
    marker_scores data;
    data.individual_count = individuals;
    data.marker_count = markers;
    std::uniform_int_distribution<int> dosage(0, 4), percent(0, 99);
    for (int m = 0; m < markers; ++m) {
        data.marker_name.push_back(std::string(30, ' '));
        data.p1_dosage.push_back(m % 3 == 0 ? 2 : dosage(random));
        data.p2_dosage.push_back(m % 3 == 0 ? 2 : dosage(random));
        const int classes = 1 + m % 5;  // up to this many distinct scores
        for (int k = 0; k < individuals; ++k)
            data.scores.push_back(percent(random) < 8 ? missing_dosage : dosage(random) % classes);
    }
    // One marker with only missing scores.
    for (int k = 0; k < individuals; ++k) data.scores[static_cast<std::size_t>(5) * individuals + k] = missing_dosage;
    return data;
}

TEST(parallel_pair_tests, same_probabilities_as_the_serial_tests_for_any_thread_count) {
    const marker_scores data = random_family(57, 64, 7);
    const std::vector<double> serial = test_marker_pairs(data);
    for (int threads : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        omp_set_num_threads(threads);
        const std::vector<double> parallel = test_marker_pairs_parallel(data, nullptr);
        ASSERT_EQ(parallel.size(), serial.size());
        for (std::size_t c = 0; c < serial.size(); ++c) ASSERT_EQ(parallel[c], serial[c]) << "cell " << c;
    }
}

TEST(parallel_pair_tests, one_marker_and_none_give_no_pairs) {
    marker_scores none;
    EXPECT_TRUE(test_marker_pairs_parallel(none, nullptr).empty());
    marker_scores one;
    one.individual_count = 2;
    one.marker_count = 1;
    one.marker_name = {std::string(30, ' ')};
    one.p1_dosage = {1};
    one.p2_dosage = {0};
    one.scores = {0, 1};
    EXPECT_TRUE(test_marker_pairs_parallel(one, nullptr).empty());
}

}  // namespace
