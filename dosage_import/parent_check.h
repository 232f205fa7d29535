// The parents' dosages of every marker checked against its offspring: scores the parents
// cannot give, the segregation test, and the parental pair the offspring fit best.
#pragma once
#include <string>
#include <vector>

#include "imported_markers.h"
#include "segregation_test.h"

// How far a pair must fit better than the called one (log10 likelihood ratio) to be reported.
inline constexpr double better_pair_lod = 3.0;
// The share of scores taken as errors in the pair likelihood, so that one stray score does not
// rule a pair out.
inline constexpr double score_error_share = 0.02;

struct parent_fit {
    std::string name;            // the marker
    int p1 = 9, p2 = 9;          // its parental dosages as read
    bool checked = false;        // both parental dosages known (0 to 4)
    int impossible = 0;          // offspring scores the parents cannot give (without double reduction)
    int scored = 0;              // offspring scored
    const char* status = "";     // segregation test: OK, DR (only with double reduction), NP
    double p = -99.0;            // its probability (-99: no rate fits)
    int best_p1 = 9, best_p2 = 9;  // the pair of highest likelihood (the called pair on a tie)
    double lod_better = 0.0;     // log10 likelihood of the best pair over the called pair
};

// The classes of the offspring of parents p1, p2 (0 to 4) without double reduction: can[d].
void possible_dosages(int p1, int p2, bool can[5]);

// log10 of the probability of each offspring dosage for every parental pair at double-reduction
// rate 0 and 0.01 to 0.16 (as in the segregation test), each class probability mixed with
// score_error_share spread over the five dosages: log_share[a][b][rate][dosage].
struct pair_class_table {
    double log_share[5][5][rate_count + 1][5];
};
pair_class_table make_pair_class_table();

// Log10 likelihood of offspring counted by dosage (count[5]) under parents a, b at the rate
// that fits best.
double pair_log_likelihood(const pair_class_table& table, const double count[5], int a, int b);

// The check of every marker [marker].
std::vector<parent_fit> check_parents(const imported_markers& m);

// Replaces the parents of each marker whose best pair fits better by better_pair_lod; returns
// how many were replaced.
int fix_parents(imported_markers& m, const std::vector<parent_fit>& fits);

// Scores the (possibly fixed) parents cannot give: set missing where a marker has at most
// max_share of its scored offspring such, the marker dropped above that. Counts go to m.counts.
void limit_impossible_scores(imported_markers& m, double max_share);
