// Segregation test of one dosage marker under tetrasomic inheritance, with a search over
// double-reduction rates when the offspring hold dosages that plain inheritance cannot give.
#pragma once
#include <string_view>

#include "text_files.h"

inline constexpr int rate_count = 16;            // rates 0.01, 0.02, ..., 0.16
inline constexpr double rate_step = 0.01;
inline constexpr double not_testable = -99.0;    // chi-square and p of an impossible marker

// The scored offspring of one marker, counted by dosage. Scores outside 0 to 4 can never
// match an expected class; they are only counted so that the marker fails its test.
struct observed_classes {
    int scored_count = 0;          // n: offspring whose dosage is not missing
    double count[5] = {};          // count[d]: offspring of dosage d
    int outside_count = 0;         // scored offspring with a dosage outside 0 to 4
};

// Expected offspring dosage classes, ascending dosage (at most 5).
struct expected_classes {
    int count = 0;
    int dosage[5] = {};
    double frequency[5] = {};
};

struct fit_result {
    double chi_square = 0.0;
    double p = 0.0;
};

// Outcome of the whole test. status is "OK" (fits without double reduction), "DR" (fits
// only with double reduction) or "NP" (fits at no rate); p is -99 and alpha -1 for "NP".
struct segregation_result {
    const char* status = "NP";
    double p = not_testable;
    double alpha = 0.0;
    double likelihood = 0.0;                   // multinomial probability at alpha
    double rate_likelihood[rate_count] = {};   // at rates 0.01 .. 0.16 (tried unless "OK")
    int best_rate = 0;                         // k of the chosen rate 0.01 k ("DR" only)
};

// Parental dosages must lie in 0 to 4.
bool testable_parents(int p1, int p2);

// Turns a marker with P1 + P2 > 4 into its other allele: P1 := 4 - P1, P2 := 4 - P2 and every
// offspring g := 4 - g (a missing 9 stays 9). Markers whose parents are not both in 0 to 4 are
// left as read. column: individual_count dosages. Returns true when the marker was recoded.
bool recode_to_low_allele(int& p1, int& p2, int* column, int individual_count);

// Counts the non-missing dosages of a column of individual_count offspring.
observed_classes tabulate_observed(const int* column, int individual_count);

// Offspring dosage distribution of parents p1, p2 (0 to 4) at double-reduction rate alpha.
expected_classes expected_distribution(int p1, int p2, double alpha);

// Chi-square fit of the observed to the expected classes. When some observed dosage has no
// expected class, or nothing is scored, chi-square and p are -99 and likelihood is left as it
// was; otherwise likelihood receives the multinomial probability of the observed counts.
fit_result goodness_of_fit(const observed_classes& observed, const expected_classes& expected,
                           double& likelihood);

// The full test: the fit without double reduction, then if needed the 16-rate search.
// Parents must be testable.
segregation_result segregation_search(const observed_classes& observed, int p1, int p2);

// Writes the test's report of one marker: status, observed frequencies and "Chi sig" line to
// the run report; the rate likelihoods and the double-reduction lines to the pair file.
void write_segregation_report(out_file* report, out_file* pair_file, std::string_view name,
                              int p1, int p2, const observed_classes& observed,
                              const segregation_result& result);
