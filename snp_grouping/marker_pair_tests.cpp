// Chi-square tests of independence between the dosage scores of every pair of SNP markers.
#include "marker_pair_tests.h"

#include "probability.h"

// Every class cell starts as missing_class and every count as 0, so a marker that is not yet
// classified reads as wholly missing.
marker_classes make_marker_classes(const marker_scores& data) {
    marker_classes classes;
    classes.individual_count = data.individual_count;
    classes.marker_count = data.marker_count;
    classes.class_of.assign(static_cast<std::size_t>(data.marker_count) * data.individual_count, missing_class);
    classes.class_count.assign(data.marker_count, 0);
    return classes;
}

// Classes are numbered in order of first appearance. Scores 3, 1, 9, 3, 0 give classes 0, 1,
// missing, 0, 2 and a count of 3. For a marker duplex in both parents the 0 becomes 1, giving 0,
// 1, missing, 0, 1 and a count of 2.
void classify_marker(const marker_scores& data, int m, marker_classes& classes) {
    const int n = data.individual_count;
    // Duplex in both parents: nulliplex and quadruplex offspring cannot be told from their
    // neighbours by linkage, so they join the simplex and triplex classes.
    const bool duplex_both = data.p1_dosage[m] == 2 && data.p2_dosage[m] == 2;
    const int* score = data.scores.data() + static_cast<std::size_t>(m) * n;
    std::uint8_t* out = classes.class_of.data() + static_cast<std::size_t>(m) * n;
    int value_of_class[max_score_classes];
    int count = 0;
    for (int k = 0; k < n; ++k) {
        int v = score[k];
        if (v == missing_dosage) {
            out[k] = missing_class;
            continue;
        }
        if (duplex_both) {
            if (v == 0) v = 1;
            if (v == 4) v = 3;
        }
        int c = 0;
        while (c < count && value_of_class[c] != v) ++c;
        if (c == count) {
            if (count == max_score_classes) {
                out[k] = missing_class;
                continue;
            }
            value_of_class[count++] = v;
        }
        out[k] = static_cast<std::uint8_t>(c);
    }
    classes.class_count[m] = count;
}

void pair_chi_square(const marker_classes& classes, int i, int j, double& chi, int& df) {
    const int n = classes.individual_count;
    const std::uint8_t* a = classes.class_of.data() + static_cast<std::size_t>(i) * n;
    const std::uint8_t* b = classes.class_of.data() + static_cast<std::size_t>(j) * n;

    // Two tables filled alternately, so that runs of equal cells do not wait on each other.
    int cells[2][table_side * table_side] = {};
    int k = 0;
    for (; k + 1 < n; k += 2) {
        ++cells[0][a[k] * table_side + b[k]];
        ++cells[1][a[k + 1] * table_side + b[k + 1]];
    }
    // With an odd number of individuals, the last one is counted here.
    if (k < n) ++cells[0][a[k] * table_side + b[k]];

    const int rows = classes.class_count[i];
    const int cols = classes.class_count[j];
    int observed[max_score_classes][max_score_classes];
    int row_total[max_score_classes] = {};
    int col_total[max_score_classes] = {};
    int total = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            int o = cells[0][r * table_side + c] + cells[1][r * table_side + c];
            observed[r][c] = o;
            row_total[r] += o;
            col_total[c] += o;
            total += o;
        }

    // Classes that no jointly scored individual shows still count in the degrees of freedom.
    df = (rows - 1) * (cols - 1);
    chi = 0.0;
    if (total == 0) return;

    const float reciprocal = 1.0f / static_cast<float>(total);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // The product is formed in 64 bits before it is rounded to float. For example, N = 57,
            // R = 20 and C = 30 give float(1/57) * 600, about 10.53.
            const float product = static_cast<float>(static_cast<long long>(row_total[r]) * col_total[c]);
            const double expected = static_cast<double>(reciprocal * product);
            // An expected count of 0 means an empty row or column total, whose observed counts are
            // 0 as well.
            if (expected > 0.0) {
                const double d = observed[r][c] - expected;
                chi += d * d / expected;
            }
        }
}

double test_marker_pair(const marker_classes& classes, int i, int j) {
    double chi = 0.0;
    int df = 0;
    pair_chi_square(classes, i, j, chi, df);
    // A chi of exactly 0, which covers every pair with no jointly scored individual, gives 1
    // without calling the distribution function. So does a marker with a single class, whose df is
    // 0.
    if (df <= 0 || chi == 0.0) return 1.0;
    return chi_square_upper(chi, df);
}

std::vector<double> test_marker_pairs(const marker_scores& data) {
    marker_classes classes = make_marker_classes(data);
    // All markers are classified before any pair is tested, because each test reads the classes of
    // two markers.
    for (int m = 0; m < data.marker_count; ++m) classify_marker(data, m, classes);
    // Fewer than two markers give an empty triangle and no tests.
    std::vector<double> probability(triangle_size(data.marker_count));
    for (int i = 0; i < data.marker_count; ++i)
        for (int j = i + 1; j < data.marker_count; ++j)
            probability[triangle_index(i, j)] = test_marker_pair(classes, i, j);
    return probability;
}
