// Chi-square test of a marker's offspring dosages against the ratio its parents predict.
#include "marker_segregation.h"

#include "probability.h"

segregation_result test_marker_segregation(int n, const int* scores, int p1_dosage, int p2_dosage) {
    segregation_result result;
    result.genotype = make_parental_genotype(p1_dosage, p2_dosage);

    // Observed classes in order of first appearance.
    int observed_dosage[10], observed_count[10], observed = 0;
    // At most 10 distinct scores are tracked. An eleventh distinct score sets too_many, and that
    // makes the test void.
    bool too_many = false;   // more distinct scores than any ratio has classes
    for (int k = 0; k < n && !too_many; ++k) {
        int c = 0;
        while (c < observed && observed_dosage[c] != scores[k]) ++c;
        if (c == observed) {
            if (observed == 10) {
                too_many = true;
                break;
            }
            observed_dosage[observed] = scores[k];
            observed_count[observed++] = 0;
        }
        ++observed_count[c];
    }

    const parental_genotype& g = result.genotype;
    const zygote_classes expected =
        zygote_dosage_classes(tetraploid_gametes(g[0], g[1], g[2], g[3], 0.0), tetraploid_gametes(g[4], g[5], g[6], g[7], 0.0));
    result.classes = expected.class_count;

    // The test is void when there are no scores, too many distinct scores, or any observed dosage
    // the parents cannot give.
    bool fits = n > 0 && !too_many;
    for (int c = 0; c < observed && fits; ++c) {
        bool found = false;
        for (int k = 0; k < expected.class_count; ++k) found = found || expected.classes[k].dosage == observed_dosage[c];
        fits = found;
    }
    if (!fits) {
        result.chi = void_segregation;
        result.probability = void_segregation;
        return result;
    }

    double chi = 0.0;
    for (int k = 0; k < expected.class_count; ++k) {
        // An expected class with no observed score keeps o = 0 and adds e to chi. Observed dosages
        // are distinct, so at most one c matches.
        const double e = n * expected.classes[k].probability;
        double o = 0.0;
        for (int c = 0; c < observed; ++c)
            if (observed_dosage[c] == expected.classes[k].dosage) o = observed_count[c];
        chi += (e - o) * (e - o) / e;
    }
    // The degrees of freedom are the expected classes minus one; for example, 3 classes give 2.
    const int df = expected.class_count - 1;
    result.chi = chi;
    result.probability = chi_square_upper(chi, df);
    return result;
}
