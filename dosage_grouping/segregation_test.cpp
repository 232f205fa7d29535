// Segregation test of one dosage marker, with the double-reduction rate search and its report.
#include "segregation_test.h"

#include <cmath>

#include "free_form.h"
#include "gametes.h"
#include "probability.h"
#include "record_layout.h"

bool testable_parents(int p1, int p2) {
    return p1 >= 0 && p1 <= 4 && p2 >= 0 && p2 <= 4;
}

// Mirrors a marker whose parental dosages sum to more than 4 onto the other allele, turning each
// dosage d into 4 - d and leaving a missing 9 alone. Example: parents (3, 2) become (1, 2), and
// offspring 3 becomes 1. Returns false and changes nothing for untestable parents or a sum of 4 or
// less.
bool recode_to_low_allele(int& p1, int& p2, int* column, int individual_count) {
    if (!testable_parents(p1, p2) || p1 + p2 <= 4) return false;
    p1 = 4 - p1;
    p2 = 4 - p2;
    for (int i = 0; i < individual_count; ++i)
        if (column[i] != 9) column[i] = 4 - column[i];
    return true;
}

observed_classes tabulate_observed(const int* column, int individual_count) {
    observed_classes observed;
    for (int i = 0; i < individual_count; ++i) {
        int g = column[i];
        if (g == 9) continue;
        // Every non-missing value counts as scored; a value outside 0 to 4 goes to outside_count
        // instead of a class.
        ++observed.scored_count;
        if (g >= 0 && g <= 4)
            observed.count[g] += 1.0;
        else
            ++observed.outside_count;
    }
    return observed;
}

expected_classes expected_distribution(int p1, int p2, double alpha) {
    // h holds eight entries, four per parent. Each parent's gametes are built at double-reduction
    // rate alpha, then combined into offspring dosage classes.
    parental_genotype h = make_parental_genotype(p1, p2);
    gamete_list g1 = tetraploid_gametes(h[0], h[1], h[2], h[3], alpha);
    gamete_list g2 = tetraploid_gametes(h[4], h[5], h[6], h[7], alpha);
    zygote_classes z = zygote_dosage_classes(g1, g2);

    expected_classes expected;
    // At most five classes are kept, and each is inserted so the dosages end up ascending.
    // Example: classes arriving as 2, 0, 1 are stored as 0, 1, 2, with their probabilities moved
    // alongside.
    for (int c = 0; c < z.class_count && c < 5; ++c) {
        // insertion by dosage: the classes come in first-appearance order
        int at = expected.count;
        while (at > 0 && expected.dosage[at - 1] > z.classes[c].dosage) {
            expected.dosage[at] = expected.dosage[at - 1];
            expected.frequency[at] = expected.frequency[at - 1];
            --at;
        }
        expected.dosage[at] = z.classes[c].dosage;
        expected.frequency[at] = z.classes[c].probability;
        ++expected.count;
    }
    return expected;
}

namespace {

// ln(k!) as the plain sum of logarithms.
double log_factorial(double k) {
    double s = 0.0;
    // k is truncated to an integer; k of 0 or below gives 0, matching 0! = 1.
    for (int i = 1; i <= static_cast<int>(k); ++i) s += std::log(static_cast<double>(i));
    return s;
}

bool has_class(const expected_classes& expected, int d) {
    for (int j = 0; j < expected.count; ++j)
        if (expected.dosage[j] == d) return true;
    return false;
}

}  // namespace

fit_result goodness_of_fit(const observed_classes& observed, const expected_classes& expected,
                           double& likelihood) {
    // Both fields start as not_testable, and the early returns leave likelihood as it was.
    fit_result fit{not_testable, not_testable};
    // Nothing scored leaves every expected count at 0: such a marker cannot be tested.
    if (observed.scored_count == 0 || observed.outside_count > 0) return fit;
    for (int d = 0; d < 5; ++d)
        if (observed.count[d] > 0.0 && !has_class(expected, d)) return fit;

    const double n = observed.scored_count;
    double chi = 0.0;
    double total = 0.0, frequency_sum = 0.0;
    // log L = ln n! - (sum of ln Oj! over the classes) + (sum of Oj ln Fj over the classes),
    // each sum taken on its own in class order
    double class_log_factorials = 0.0, class_log_terms = 0.0;
    for (int j = 0; j < expected.count; ++j) {
        double o = observed.count[expected.dosage[j]];
        double e = n * expected.frequency[j];
        chi += (e - o) * (e - o) / e;
        total += o;
        frequency_sum += expected.frequency[j];
        class_log_factorials += log_factorial(o);
        if (o > 0.0) class_log_terms += o * std::log(expected.frequency[j]);
    }
    // The probabilities may fall short of 1 by rounding: the rest is one more class.
    if (frequency_sum < 1.0) {
        double rest = n - total;
        class_log_factorials += log_factorial(rest);
        if (rest > 0.0) class_log_terms += rest * std::log(1.0 - frequency_sum);
    }
    const double log_l = log_factorial(n) - class_log_factorials + class_log_terms;
    fit.chi_square = chi;
    // Degrees of freedom are one less than the number of expected classes; for example, 3 classes
    // give 2.
    fit.p = chi_square_upper(chi, expected.count - 1);
    // The likelihood is returned through the reference as exp of the multinomial log-likelihood.
    likelihood = std::exp(log_l);
    return fit;
}

segregation_result segregation_search(const observed_classes& observed, int p1, int p2) {
    segregation_result result;
    double likelihood = 0.0;
    fit_result fit = goodness_of_fit(observed, expected_distribution(p1, p2, 0.0), likelihood);
    // A testable fit with no double reduction ends the search with status OK and alpha 0.
    if (fit.p >= 0.0) {
        result.status = "OK";
        result.p = fit.p;
        result.alpha = 0.0;
        result.likelihood = likelihood;
        return result;
    }

    double best_p = fit.p;
    // Otherwise each rate rate_step * k, for k = 1 to rate_count, is tried, recording its
    // likelihood and the highest p found.
    for (int k = 1; k <= rate_count; ++k) {
        fit_result at_rate = goodness_of_fit(observed, expected_distribution(p1, p2, rate_step * k), likelihood);
        result.rate_likelihood[k - 1] = likelihood;
        if (at_rate.p > best_p) best_p = at_rate.p;
    }
    // No rate gave a testable fit, so the status is NP with alpha -1.
    if (best_p < 0.0) {
        result.status = "NP";
        result.p = not_testable;
        result.alpha = -1.0;
        result.likelihood = likelihood;
        return result;
    }

    int best = 1;   // the smallest rate of the highest likelihood
    for (int k = 2; k <= rate_count; ++k)
        if (result.rate_likelihood[k - 1] > result.rate_likelihood[best - 1]) best = k;
    result.status = "DR";
    result.best_rate = best;
    result.alpha = rate_step * best;
    // The chosen rate is refitted, so p and likelihood belong to it rather than to the last rate
    // tried.
    fit = goodness_of_fit(observed, expected_distribution(p1, p2, result.alpha), likelihood);
    result.p = fit.p;
    result.likelihood = likelihood;
    return result;
}

namespace {

// The observed-frequency table of a fitted marker: dosage, count, share, expected share.
void write_fit_table(out_file* report, const observed_classes& observed, const expected_classes& expected) {
    static const record_layout line = parse_layout("1X, I1, 1X, I5, 1X, 2F9.5");
    const double n = observed.scored_count;
    write_free(report, "Observed frequencies");
    for (int j = 0; j < expected.count; ++j) {
        double o = observed.count[expected.dosage[j]];
        // Each expected class gets its dosage, its count rounded to an integer, its observed share
        // of the scored individuals and its expected frequency.
        write_record(report, line, {expected.dosage[j], std::lround(o), o / n, expected.frequency[j]});
    }
}

}  // namespace

void write_segregation_report(out_file* report, out_file* pair_file, std::string_view name,
                              int p1, int p2, const observed_classes& observed,
                              const segregation_result& result) {
    static const record_layout chi_line = parse_layout("A, F6.4, A, F6.4");
    static const record_layout np_chi_line = parse_layout("A, F9.4, A, F9.4");
    static const record_layout rate_line = parse_layout("I3, F10.6");
    static const record_layout np_line = parse_layout("1X, I1, 1X, I5, 1X, F9.5");
    static const record_layout locus_line = parse_layout("A6, A40, A30");
    static const record_layout estimate_line = parse_layout("1X, A, 3F8.4");

    std::string_view status = result.status;
    // Status OK writes only to the report: the fit table at alpha 0 and the chi-square line.
    if (status == "OK") {
        write_free(report, "OK");
        write_fit_table(report, observed, expected_distribution(p1, p2, 0.0));
        write_record(report, chi_line, {"Chi sig = ", result.p, " Alpha = ", result.alpha});
        return;
    }

    // For NP and DR, the likelihood at each tried rate goes to pair_file first, one line per rate.
    for (int k = 1; k <= rate_count; ++k)
        write_record(pair_file, rate_line, {k, result.rate_likelihood[k - 1]});

    if (status == "NP") {
        write_free(report, "NP");
        write_free(report, "Observed frequencies");
        // With no fitted distribution, every dosage 0 to 4 with a non-zero count is listed with
        // its share of the scored individuals.
        for (int d = 0; d < 5; ++d) {
            double o = observed.count[d];
            if (o > 0.0)
                write_record(report, np_line, {d, std::lround(o), o / observed.scored_count});
        }
        write_record(report, np_chi_line, {"Chi sig = ", result.p, " Alpha = ", result.alpha});
        return;
    }

    write_free(report, "DR");
    // DR sends the best rate number and alpha to pair_file; the report then gets the fit table at
    // that alpha.
    write_free(pair_file, result.best_rate, result.alpha);
    write_fit_table(report, observed, expected_distribution(p1, p2, result.alpha));
    write_record(pair_file, locus_line, {"Locus ", name, " may show double reduction"});
    write_record(pair_file, estimate_line, {"MLE and chi-prob: ", result.alpha, result.likelihood, result.p});
    write_record(report, chi_line, {"Chi sig = ", result.p, " Alpha = ", result.alpha});
}
