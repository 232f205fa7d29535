// Genotype probabilities along the map: forward-backward posteriors and best-path weights in each
// of the nine pairing configurations, combined per marker, averaged per locus, interpolated per cM.
#include "genotype_probabilities.h"

#include <algorithm>
#include <cmath>

#include "hidden_markov_model.h"

namespace {

constexpr int states = pairing_states;
constexpr int configurations = pairing_configuration_count;
constexpr double log_prior = -2.772588722239781;
constexpr double agreement = 0.995;
constexpr double error = 0.005;

}  // namespace

// Builds, once per map, the per-interval transition weights and their logs, the grouping of
// markers into loci, and each whole-cM grid point's interpolation between neighbouring loci;
// interval m lies before marker m, so entries 0..4 of marker 0 stay 0.
hmm_map prepare_hmm_map(const std::vector<double>& positions, const std::vector<double>& recombination) {
    hmm_map map;
    const int nm = static_cast<int>(positions.size());
    map.marker_count = nm;
    map.transition.assign(static_cast<std::size_t>(nm) * 5, 0.0);
    map.log_transition.assign(static_cast<std::size_t>(nm) * 5, 0.0);
    for (int m = 1; m < nm; ++m) {
        transition_weights(recombination[m], &map.transition[m * 5]);
        // With r = 0 every weight with k > 0 is 0 and its log is -inf, so the best-path pass never
        // takes a switch across a zero-length interval.
        for (int k = 0; k <= 4; ++k) map.log_transition[m * 5 + k] = std::log(map.transition[m * 5 + k]);
    }
    map.locus_of_marker.assign(nm, 0);
    for (int m = 0; m < nm; ++m) {
        // A new locus starts only when the position strictly increases: positions 0, 0, 5 give
        // loci at 0 and 5 with 2 and 1 markers, and locus_of_marker 0, 0, 1.
        if (m == 0 || positions[m] > positions[m - 1]) {
            map.locus_position.push_back(positions[m]);
            map.locus_marker_count.push_back(0);
        }
        map.locus_of_marker[m] = static_cast<int>(map.locus_position.size()) - 1;
        ++map.locus_marker_count.back();
    }
    const int loci = static_cast<int>(map.locus_position.size());
    // A map ending below 0 cM (or with no marker) still has grid point 0.
    map.last_grid_position = loci == 0 ? 0 : std::max(0, static_cast<int>(map.locus_position.back()));
    map.grid_lower.assign(map.last_grid_position + 1, 0);
    map.grid_upper_weight.assign(map.last_grid_position + 1, 0.0);
    // Grid point 0, and any point at or below the first locus, keeps lower 0 and weight 0.
    // Example: loci at 2.5 and 10 give point 6 lower 0 and weight (6 - 2.5) / 7.5 ≈ 0.467.
    for (int x = 1; x <= map.last_grid_position; ++x) {
        // Points up to the first locus take its value; the others lie in the first interval
        // (lower, upper] that holds them.
        for (int l = 0; l + 1 < loci; ++l) {
            double lo = map.locus_position[l], up = map.locus_position[l + 1];
            if (lo < x && x <= up) {
                map.grid_lower[x] = l;
                map.grid_upper_weight[x] = (x - lo) / (up - lo);
                break;
            }
        }
    }
    return map;
}

// Mixes the nine configurations' forward-backward posteriors, each weighted by its best-path
// likelihood relative to the best configuration. It then averages the markers of each locus and
// interpolates onto the grid.
void genotype_probabilities(const hmm_map& map, const qtl_genotype_tables&,
                            const unsigned char* compatibility, hmm_workspace& work,
                            double* probabilities) {
    constexpr int G = qtl_genotype_count;
    const int nm = map.marker_count;
    const int npos = map.last_grid_position;
    // With no markers, every grid row is uniform over the genotypes.
    if (nm == 0) {
        for (int x = 0; x <= npos; ++x)
            for (int g = 0; g < G; ++g) probabilities[x * G + g] = 1.0 / G;
        return;
    }
    const configuration_tables& conf = pairing_configurations();
    const std::size_t cells = static_cast<std::size_t>(nm) * states;
    work.emission.resize(cells);
    work.forward.resize(cells);
    work.backward.resize(cells);
    work.scale.resize(nm);
    // The buffer holds the current and next best-path rows, followed by one best score per
    // configuration.
    work.viterbi.resize(2 * states + configurations);
    work.marker_prob.assign(static_cast<std::size_t>(nm) * G, 0.0);
    const int loci = static_cast<int>(map.locus_position.size());
    work.locus_prob.assign(static_cast<std::size_t>(loci) * G, 0.0);

    // Best-path score of every configuration first, so that the weights can be taken relative
    // to the best one: far from the best, a weight may underflow without harm.
    double* best_score = work.viterbi.data() + 2 * states;
    const double log_agreement = std::log(agreement), log_error = std::log(error);
    for (int c = 0; c < configurations; ++c) {
        double* v = work.viterbi.data();
        double* next = v + states;
        for (int s = 0; s < states; ++s)
            v[s] = log_prior + (compatibility[conf.genotype[c][s]] ? log_agreement : log_error);
        for (int m = 1; m < nm; ++m) {
            const double* lt = &map.log_transition[m * 5];
            const unsigned char* comp = compatibility + m * G;
            for (int s = 0; s < states; ++s) {
                // conf.switches[c][p][s] picks how many homologues switch from p to s, which
                // indexes that interval's log weight.
                double best = v[0] + lt[conf.switches[c][0][s]];
                for (int p = 1; p < states; ++p) best = std::max(best, v[p] + lt[conf.switches[c][p][s]]);
                next[s] = best + (comp[conf.genotype[c][s]] ? log_agreement : log_error);
            }
            std::copy(next, next + states, v);
        }
        best_score[c] = *std::max_element(v, v + states);
    }
    const double top = *std::max_element(best_score, best_score + configurations);

    // The chance of the individual's score at each marker given each genotype, the same in every
    // configuration.
    work.genotype_chance.resize(static_cast<std::size_t>(nm) * G);
    for (std::size_t k = 0; k < work.genotype_chance.size(); ++k)
        work.genotype_chance[k] = compatibility[k] ? agreement : error;

    double total_weight = 0.0;
    for (int c = 0; c < configurations; ++c) {
        // The best configuration gets weight 1, so total_weight is at least 1. Best scores of -100
        // and -103 give weights 1 and e^-3 ≈ 0.050.
        const double weight = std::exp(best_score[c] - top);
        total_weight += weight;
        double* e = work.emission.data();
        double* a = work.forward.data();
        double* b = work.backward.data();
        double* scale = work.scale.data();
        hmm_chain chain;
        chain.count = nm;
        chain.emission = {conf.genotype[c], 0, work.genotype_chance.data(), G};
        chain.weight = map.transition.data();
        chain.switches = conf.switches[c];
        chain.rescale = hmm_rescale::by_division;
        hmm_forward(chain, e, a, scale);
        hmm_backward(chain, e, scale, b);
        // Posteriors; with this scaling their total is the same at every marker.
        double norm = 0.0;
        // The norm is taken from marker 0 and then used for every marker.
        for (int s = 0; s < states; ++s) norm += a[s] * b[s];
        for (int m = 0; m < nm; ++m) {
            double* row = work.marker_prob.data() + m * G;
            for (int s = 0; s < states; ++s)
                row[conf.genotype[c][s]] += weight * (a[m * states + s] * b[m * states + s] / norm);
        }
    }
    // Dividing by the total weight turns the weighted sums into a mixture over configurations.
    for (double& p : work.marker_prob) p /= total_weight;

    for (int m = 0; m < nm; ++m) {
        double* lrow = work.locus_prob.data() + map.locus_of_marker[m] * G;
        const double* mrow = work.marker_prob.data() + m * G;
        for (int g = 0; g < G; ++g) lrow[g] += mrow[g];
    }
    for (int l = 0; l < loci; ++l)
        for (int g = 0; g < G; ++g) work.locus_prob[l * G + g] /= map.locus_marker_count[l];

    for (int x = 0; x <= npos; ++x) {
        double* row = probabilities + x * G;
        const int l = map.grid_lower[x];
        const double t = map.grid_upper_weight[x];
        const double* lo = work.locus_prob.data() + l * G;
        // A weight of 0 reads only the lower locus, so a single-locus map or a point below the
        // first locus never reads past the last locus.
        if (t == 0.0) {
            std::copy(lo, lo + G, row);
        } else {
            const double* up = lo + G;
            for (int g = 0; g < G; ++g) row[g] = (1.0 - t) * lo[g] + t * up[g];
        }
        double sum = 0.0;
        for (int g = 0; g < G; ++g) sum += row[g];
        // Renormalising keeps each row summing to 1 despite rounding in the mixture and the
        // interpolation.
        for (int g = 0; g < G; ++g) row[g] /= sum;
    }
}
