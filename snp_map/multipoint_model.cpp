// Multipoint model of one linkage group on the genotype model's hidden Markov model (in the nine
// pairing configurations apart, or joined by changes of pairing, with or without double-reduced
// gametes; see hidden_markov_model.h, pairing_change_chain.h and double_reduction_chain.h) with a
// scoring-error term: EM for the adjacent recombination fractions, the scoring-error rates and the
// rates of the chains, and the likelihood of other phases, orders, insertions and renumberings with
// everything else fixed.
#include "multipoint_model.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "hidden_markov_model.h"
#include "map_function.h"
#include "marker_screening.h"
#include "pairing_change_chain.h"
#include "double_reduction_chain.h"
#include "individual_error_weight.h"
#include "wrong_scores.h"

namespace {

constexpr int S = hmm_states;
constexpr int C = pairing_configuration_count;
constexpr double ln10 = 2.302585092994046;
// Configurations this much less likely than the rest are left out of the sums over states: an
// individual's configuration is soon clear along a group, and the others change nothing that is
// printed.
constexpr double negligible_weight = 1e-7;
// Configurations this much less likely than the rest are left out of the forward passes of the
// EM steps that follow, until the next full step: nothing they could add is printed.
constexpr double unlikely_weight = 1e-15;

// Expected dosage of every state of every configuration at one marker: dosage[c * 16 + s].
void state_dosages(const std::array<int, 8>& phase, int* dosage) {
    static const qtl_genotype_tables tables = make_qtl_genotype_tables();
    const configuration_tables& conf = pairing_configurations();
    int per_genotype[qtl_genotype_count];
    marker_genotype_dosages(phase, tables, per_genotype);
    for (int c = 0; c < C; ++c)
        for (int s = 0; s < S; ++s) dosage[c * S + s] = per_genotype[conf.genotype[c][s]];
}

// The scores the parents of a marker can give, as a mask (bit d for dosage d).
int possible_scores(const std::array<int, 8>& phase) {
    const int a = carried_alleles(&phase[0]), b = carried_alleles(&phase[4]);
    int mask = 0;
    for (int d = 0; d <= 4; ++d)
        if (possible_dosage(d, a, b)) mask |= 1 << d;
    return mask;
}

struct model_work {
    std::vector<double> alpha, beta, scale, emission;   // count x 16 (scale: count)
    std::vector<double> chance;     // count x 5: the chance of the individual's score given each dosage
    std::vector<double> switched;   // with pairing changes: count x 144, forward values of marker m-1
                                    // after the switches of the interval before m, before the changes
};

// What the model reads of each marker, worked out once per pass over the family: the dosage of
// every state of every configuration, the scores the parents can give, how many others a wrong
// score may be, and where a wrong score lands.
struct marker_inputs {
    std::vector<int> dosage;              // count x 9 x 16
    std::vector<unsigned char> mask;      // bit d: the parents can give score d
    std::vector<unsigned char> others;    // scores they can give, less one
    std::vector<double> wrong_share;      // count x 5 x 5: [m][seen][dosage], see wrong_score_share
};

marker_inputs model_inputs(const group_markers& g) {
    marker_inputs in;
    in.dosage.resize(static_cast<std::size_t>(g.count) * C * S);
    in.wrong_share.resize(static_cast<std::size_t>(g.count) * 25);
    for (int m = 0; m < g.count; ++m) {
        state_dosages(g.phase[m], &in.dosage[static_cast<std::size_t>(m) * C * S]);
        const int mask = possible_scores(g.phase[m]);
        in.mask.push_back(static_cast<unsigned char>(mask));
        in.others.push_back(static_cast<unsigned char>(__builtin_popcount(static_cast<unsigned>(mask)) - 1));
        for (int seen = 0; seen <= 4; ++seen)
            for (int d = 0; d <= 4; ++d)
                in.wrong_share[static_cast<std::size_t>(m) * 25 + seen * 5 + d] = wrong_score_share(mask, seen, d);
    }
    return in;
}

// Whether the model reads score obs of marker m (not missing, one the parents can give).
inline bool counted(const marker_inputs& in, int m, int obs) { return obs >= 0 && obs <= 4 && ((in.mask[m] >> obs) & 1); }

// Whether individual i has no score that the model reads at any marker of g (an individual left
// out of the map, say): it adds nothing to any likelihood or to any change of one, and over each
// interval its homologues switch with the interval's chance r alone.
bool unscored(const group_markers& g, const marker_inputs& in, int i) {
    for (int m = 0; m < g.count; ++m)
        if (counted(in, m, g.score[static_cast<std::size_t>(m) * g.individual_count + i])) return false;
    return true;
}

// The chance of score `seen` of marker m given each dosage 0-4 of a state, when a score is wrong
// with chance error_rate: 1 - error_rate where the dosage is the score, else error_rate times the
// share of the wrong scores that land on it (see wrong_scores.h).
inline void score_given_dosage(const marker_inputs& in, int m, int seen, double error_rate, double* of_dosage) {
    const double* share = &in.wrong_share[static_cast<std::size_t>(m) * 25 + seen * 5];
    for (int d = 0; d <= 4; ++d) of_dosage[d] = error_rate * share[d];
    of_dosage[seen] = in.others[m] ? 1.0 - error_rate : 1.0;
}

// The chance that a score is wrong when the individual's error strikes with chance a and the
// marker's with chance b.
inline double either_error(double a, double b) { return a + b - a * b; }
inline double marker_rate_at(const double* marker_rate, int m) { return marker_rate ? marker_rate[m] : 0.0; }

// The chance of individual i's score at each marker given each dosage (0-4) of a state:
// chance[m * 5 + d]. A score the model does not read (missing, or one the parents cannot give)
// has chance 1 whatever the state.
void score_chances(const group_markers& g, const marker_inputs& in, int individual, double error_rate,
                   const double* marker_rate, double* chance) {
    for (int m = 0; m < g.count; ++m) {
        const int obs = g.score[static_cast<std::size_t>(m) * g.individual_count + individual];
        double* of_dosage = chance + static_cast<std::size_t>(m) * 5;
        if (!counted(in, m, obs)) {
            std::fill(of_dosage, of_dosage + 5, 1.0);
            continue;
        }
        score_given_dosage(in, m, obs, either_error(error_rate, marker_rate_at(marker_rate, m)), of_dosage);
    }
}

// The emissions of the states from `first` on (c * 16 for configuration c; 0 for the 144 of all
// nine): each state's dosage at the marker, and the chances of the score (count x 5).
hmm_emission_source emission_source(const marker_inputs& in, int first, const double* chance) {
    return {in.dosage.data() + first, static_cast<long>(C) * S, chance, 5};
}

// The chain of configuration c at fractions r, its emissions from chance (count x 5).
hmm_chain fixed_chain(int count, const marker_inputs& in, int c, const double* chance, const std::vector<double>& r) {
    hmm_chain chain;
    chain.count = count;
    chain.emission = emission_source(in, c * S, chance);
    chain.r = r.data();
    return chain;
}

// Work arrays for `count` markers of `states` states each (16: one configuration; 144: all nine
// with pairing changes, which keep the values after the switches too).
void size_work(model_work& w, int count, int states = S) {
    const std::size_t cells = static_cast<std::size_t>(count) * states;
    w.alpha.resize(cells);
    w.beta.resize(cells);
    w.scale.resize(static_cast<std::size_t>(count));
    w.emission.resize(cells);
    w.chance.resize(static_cast<std::size_t>(count) * 5);
    if (states > S) w.switched.resize(cells);
}

// Log of sum exp(v[c]) over the configurations, and the weights exp(v[c]) / sum.
double combine(const double* log_l, double* weight) {
    const double top = *std::max_element(log_l, log_l + C);
    double total = 0.0;
    for (int c = 0; c < C; ++c) total += weight[c] = std::exp(log_l[c] - top);
    for (int c = 0; c < C; ++c) weight[c] /= total;
    return top + std::log(total / C);
}


// The chance of each state at marker m before its score is seen: the prior at the first marker,
// else the forward values of marker m-1 carried over the interval.
void state_before_marker(const model_work& w, int m, const std::vector<double>& r, double* f) {
    if (m == 0) {
        std::fill(f, f + S, 1.0 / S);
        return;
    }
    const double* prev = w.alpha.data() + static_cast<std::size_t>(m - 1) * S;
    std::copy(prev, prev + S, f);
    hmm_transition(f, r[m]);
}

// Forward values of the configurations of individual i in `active` (bit c; the others are taken
// as impossible), their weights (weight[c], summing to 1), and backward values of those that
// matter; returns the natural log likelihood. The configurations in `first` (those that mattered
// before, say) are worked out first; the others stop as soon as they fall too far below the best
// of these to have a weight of unlikely_weight (their weight is then at most that, and their log
// likelihood the bound it fell below).
constexpr unsigned all_configurations = (1u << C) - 1;
double individual_passes(const group_markers& g, const marker_inputs& in, int i, const std::vector<double>& r,
                         double error_rate, const double* marker_rate, model_work* w, double* weight,
                         unsigned active = all_configurations, unsigned first = 0) {
    double ll[C];
    double best = -std::numeric_limits<double>::infinity();
    double* chance = w[0].chance.data();   // the same in every configuration
    score_chances(g, in, i, error_rate, marker_rate, chance);
    first &= active;
    for (unsigned part : {first, active & ~first})
        for (int c = 0; c < C; ++c) {
            if (!((active >> c) & 1)) ll[c] = -std::numeric_limits<double>::infinity();
            if (!((part >> c) & 1)) continue;
            const double floor = best + std::log(unlikely_weight);
            ll[c] = hmm_forward(fixed_chain(g.count, in, c, chance, r), w[c].emission.data(), w[c].alpha.data(),
                                w[c].scale.data(), floor);
            best = std::max(best, ll[c]);
        }
    const double log_l = combine(ll, weight);
    for (int c = 0; c < C; ++c)
        if (weight[c] >= negligible_weight)
            hmm_backward(fixed_chain(g.count, in, c, chance, r), w[c].emission.data(), w[c].scale.data(),
                         w[c].beta.data());
    return log_l;
}

// Individual i's expected switches per interval (sw[m], m >= 1) and expected wrong scores per
// marker (er[m]), from the passes of its configurations that matter, added to sw and er.
void individual_expectations(const group_markers& g, const marker_inputs& in, int i, const std::vector<double>& r,
                             const model_work* w, const double* weight, double* sw, double* er) {
    const int M = g.count, N = g.individual_count;
    for (int c = 0; c < C; ++c) {
        if (weight[c] < negligible_weight) continue;
        const double* a = w[c].alpha.data();
        const double* b = w[c].beta.data();
        for (int m = 0; m < M; ++m) {
            const std::size_t at = static_cast<std::size_t>(m) * S;
            const double* am = a + at;
            const double* bm = b + at;
            // the chance of each state at marker m given every score is am x bm (up to a scale):
            // one pass gives the sums for the interval after m and for the wrong scores at m
            const int obs = g.score[static_cast<std::size_t>(m) * N + i];
            const bool scored = counted(in, m, obs);
            const int* d = &in.dosage[(static_cast<std::size_t>(m) * C + c) * S];
            double all = 0.0, wrong = 0.0, across[4] = {0.0, 0.0, 0.0, 0.0};
            for (int s = 0; s < S; ++s) {
                const double p = am[s] * bm[s];
                all += p;
                if (scored && d[s] != obs) wrong += p;
                across[0] += am[s] * bm[s ^ 1];
                across[1] += am[s] * bm[s ^ 2];
                across[2] += am[s] * bm[s ^ 4];
                across[3] += am[s] * bm[s ^ 8];
            }
            if (m + 1 < M) sw[m + 1] += weight[c] * expected_switches(all, across, r[m + 1]);
            if (scored) er[m] += weight[c] * (all > 0.0 ? wrong / all : 0.0);
        }
    }
}

// The configurations of individual i that a fit found to matter.
unsigned active_of(const multipoint_fit& fit, int i) {
    return fit.active.empty() ? all_configurations : fit.active[static_cast<std::size_t>(i)];
}

// ---- Pairing changes along the group (see pairing_change_chain.h) ---------------------------------
constexpr int CS = chain_states;
constexpr int lanes = chain_lanes;

// Below this fraction (0.001 cM, far below one crossover in the largest families) the chains with
// changes of pairing take an interval as markers at one place: r 0, with no crossover and no
// change of pairing between them. A homologue changes partners somewhere along the chromosome,
// never between markers that no crossover parts; and the passes step over such intervals, which
// are most of a dense map's.
constexpr double one_place_r = 1e-5;

// r (count values) with the intervals below one_place_r at 0.
std::vector<double> at_places(std::vector<double> r) {
    for (double& v : r)
        if (v < one_place_r) v = 0.0;
    return r;
}

// Scaled forward and backward values of the coupled chain for individual i (in w); returns the
// natural log likelihood.
double coupled_passes(const group_markers& g, const marker_inputs& in, int i, const std::vector<double>& r,
                      double change, double error_rate, const double* marker_rate, model_work& w) {
    score_chances(g, in, i, error_rate, marker_rate, w.chance.data());
    hmm_emissions(emission_source(in, 0, w.chance.data()), CS, 0, g.count, w.emission.data());
    return pairing_change_passes(g.count, w.emission.data(), r.data(), change, w.alpha.data(), w.beta.data(),
                                 w.switched.data(), w.scale.data());
}

// Individual i's expected switches per interval (sw[m]), wrong scores per marker (er[m]), added,
// and its expected pairing changes (both parents, the whole group), returned; from coupled_passes.
double coupled_expectations(const group_markers& g, const marker_inputs& in, int i, const std::vector<double>& r,
                            double change, const model_work& w, double* sw, double* er) {
    const int M = g.count, N = g.individual_count;
    const double* a = w.alpha.data();
    const double* b = w.beta.data();
    const double* e = w.emission.data();
    double changes = 0.0;
    for (int m = 0; m < M; ++m) {
        const double* am = a + static_cast<std::size_t>(m) * CS;
        const double* bm = b + static_cast<std::size_t>(m) * CS;
        const int obs = g.score[static_cast<std::size_t>(m) * N + i];
        const bool scored = counted(in, m, obs);
        const int* d = &in.dosage[static_cast<std::size_t>(m) * CS];
        double all_part[lanes] = {}, wrong_part[lanes] = {}, across_part[4][lanes] = {};
        for (int x0 = 0; x0 < CS; x0 += lanes)
            for (int j = 0; j < lanes; ++j) {
                const int x = x0 + j;
                const double p = am[x] * bm[x];
                all_part[j] += p;
                wrong_part[j] += scored && d[x] != obs ? p : 0.0;
                across_part[0][j] += am[x] * bm[x ^ 1];
                across_part[1][j] += am[x] * bm[x ^ 2];
                across_part[2][j] += am[x] * bm[x ^ 4];
                across_part[3][j] += am[x] * bm[x ^ 8];
            }
        const double all = lane_total(all_part), wrong = lane_total(wrong_part);
        const double across[4] = {lane_total(across_part[0]), lane_total(across_part[1]), lane_total(across_part[2]),
                                  lane_total(across_part[3])};
        // b[m] is the switches applied to changes(e b after), so the bivalents' switches over the
        // next interval read as in the fixed model, summed over the configurations
        if (m + 1 < M) sw[m + 1] += expected_switches(all, across, r[m + 1]);
        if (scored) er[m] += all > 0.0 ? wrong / all : 0.0;
        if (m + 1 < M && interval_change(r[m + 1], change) > 0.0 && all > 0.0)
            changes += expected_pairing_changes(w.switched.data() + static_cast<std::size_t>(m + 1) * CS,
                                                e + static_cast<std::size_t>(m + 1) * CS,
                                                b + static_cast<std::size_t>(m + 1) * CS, w.scale[m + 1], change, all);
    }
    return changes;
}

// ---- Double-reduced gametes as well (see double_reduction_chain.h) --------------------------------
constexpr int RS = reduction_states;

// The expected dosage of each of the 484 states at every marker (count x 484): the sum of the
// parents' gametes' alleles, a double-reduced gamete carrying its homologue's allele twice.
std::vector<int> reduction_dosages(const group_markers& g) {
    const parent_part_tables& parts = parent_parts_table();
    std::vector<int> dosage(static_cast<std::size_t>(g.count) * RS);
    for (int m = 0; m < g.count; ++m) {
        int part[2][parent_parts];
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < parent_parts; ++i)
                part[p][i] = (g.phase[m][4 * p + parts.homologue[i][0]] == 2) + (g.phase[m][4 * p + parts.homologue[i][1]] == 2);
        int* d = &dosage[static_cast<std::size_t>(m) * RS];
        for (int i = 0; i < parent_parts; ++i)
            for (int j = 0; j < parent_parts; ++j) d[i * parent_parts + j] = part[0][i] + part[1][j];
    }
    return dosage;
}

// Work arrays of the chain with double reduction for `count` markers.
struct reduction_work {
    std::vector<double> alpha, beta, carried, applied, emission, scale, chance;
};
void size_reduction_work(reduction_work& w, int count) {
    const std::size_t cells = static_cast<std::size_t>(count) * RS;
    w.alpha.resize(cells);
    w.beta.resize(cells);
    w.carried.resize(cells);
    w.applied.resize(cells);
    w.emission.resize(cells);
    w.scale.resize(static_cast<std::size_t>(count));
    w.chance.resize(static_cast<std::size_t>(count) * 5);
}

// Individual i's passes over the chain with double reduction; returns the natural log likelihood.
// start: the chance of each part at the first marker (22 values).
double reduction_passes(const group_markers& g, const marker_inputs& in, const std::vector<int>& dosage, int i,
                        const std::vector<parent_interval>& interval, const double* start, double error_rate,
                        const double* marker_rate, reduction_work& w) {
    score_chances(g, in, i, error_rate, marker_rate, w.chance.data());
    hmm_emissions({dosage.data(), RS, w.chance.data(), 5}, RS, 0, g.count, w.emission.data());
    return double_reduction_passes(g.count, w.emission.data(), interval.data(), start, w.alpha.data(), w.beta.data(),
                                   w.carried.data(), w.applied.data(), w.scale.data());
}

// Individual i's expected crossovers per interval (sw[m]) and wrong scores per marker (er[m]),
// added; its counts for the chance of a change, added to n; its expected paired and
// double-reduced gametes at the first marker (both parents), written to starts[0] and starts[1],
// and its double-reduced gametes summed over the markers, to starts[2].
void reduction_expectations(const group_markers& g, const marker_inputs& in, const std::vector<int>& dosage, int i,
                            const std::vector<parent_interval>& interval, const reduction_work& w, double* sw,
                            double* er, interval_counts& n, double* starts) {
    const int M = g.count, N = g.individual_count;
    // per state: how many of the two parents' parts are paired, and how many double reduced (the
    // row is parent 1's part, the column parent 2's)
    static const struct state_kinds {
        double paired[RS], reduced[RS];
    } kinds = [] {
        state_kinds k{};
        for (int x = 0; x < RS; ++x)
            for (const int part : {x / parent_parts, x % parent_parts}) {
                k.reduced[x] += part >= first_reduced_part ? 1.0 : 0.0;
                k.paired[x] += part >= bivalent_parts && part < first_reduced_part ? 1.0 : 0.0;
            }
        return k;
    }();
    for (int m = 0; m < M; ++m) {
        const std::size_t at = static_cast<std::size_t>(m) * RS;
        const double* am = w.alpha.data() + at;
        const double* bm = w.beta.data() + at;
        const int obs = g.score[static_cast<std::size_t>(m) * N + i];
        const bool scored = counted(in, m, obs);
        const int* d = &dosage[at];
        double all = 0.0, wrong = 0.0, reduced = 0.0;
        for (int x = 0; x < RS; ++x) {
            const double p = am[x] * bm[x];
            all += p;
            wrong += scored && d[x] != obs ? p : 0.0;
            reduced += p * kinds.reduced[x];
        }
        if (!(all > 0.0)) continue;
        if (scored) er[m] += wrong / all;
        if (m == 0) {
            double paired = 0.0;
            for (int x = 0; x < RS; ++x) paired += am[x] * bm[x] * kinds.paired[x];
            starts[0] = paired / all;
            starts[1] = reduced / all;
        }
        starts[2] += reduced / all;
        if (m + 1 < M && !interval[m + 1].still) {
            const std::size_t next = at + RS;
            const interval_counts c = double_reduction_counts(am, w.carried.data() + next, w.applied.data() + next,
                                                              w.emission.data() + next, w.beta.data() + next,
                                                              w.scale[m + 1], interval[m + 1], all);
            sw[m + 1] += c.crossings;
            n.changes += c.changes;
            n.chances += c.chances;
        }
    }
}

}  // namespace

int changing_intervals(const std::vector<double>& r) {
    int n = 0;
    for (std::size_t m = 1; m < r.size(); ++m) n += r[m] >= one_place_r ? 1 : 0;
    return n;
}

double mean_marker_rate(const multipoint_fit& fit) {
    double sum = 0.0;
    for (double v : fit.marker_rate) sum += v;
    return fit.marker_rate.empty() ? 0.0 : sum / static_cast<double>(fit.marker_rate.size());
}

expectation expectation_step(const group_markers& g, const std::vector<double>& r, double error_rate) {
    return expectation_step(g, r, std::vector<double>(static_cast<std::size_t>(g.individual_count), error_rate));
}

expectation expectation_step(const group_markers& g, const std::vector<double>& r_given,
                             const std::vector<double>& individual_error, const std::vector<unsigned>* active,
                             const double* marker_rate, const std::vector<unsigned>* first, double pairing_change,
                             const reduction_rates* reduced) {
    const int M = g.count, N = g.individual_count;
    const marker_inputs in = model_inputs(g);
    const bool coupled = pairing_change > 0.0 && !reduced;
    // the chains with changes of pairing take markers at one place as such
    const std::vector<double> r_of_chain = coupled || reduced ? at_places(r_given) : std::vector<double>{};
    const std::vector<double>& r = coupled || reduced ? r_of_chain : r_given;
    std::vector<int> reduced_dosage;
    std::vector<parent_interval> interval;
    double start[parent_parts] = {};
    if (reduced) {
        reduced_dosage = reduction_dosages(g);
        interval.resize(static_cast<std::size_t>(M));
        for (int m = 1; m < M; ++m) parent_interval_tables(r[m], pairing_change, interval[m]);
        parent_start(reduced->paired_start, reduced->reduced_start, start);
    }
    std::vector<interval_counts> reduction_counts(reduced ? static_cast<std::size_t>(N) : 0);
    std::vector<double> starts(reduced ? 3 * static_cast<std::size_t>(N) : 0, 0.0);
    // Per individual first, summed in individual order afterwards, so that the sums do not
    // depend on the number of threads.
    std::vector<double> switches(static_cast<std::size_t>(N) * M, 0.0), errors(static_cast<std::size_t>(N) * M, 0.0);
    std::vector<double> log_l(static_cast<std::size_t>(N), 0.0);
    std::vector<unsigned> likely(static_cast<std::size_t>(N), 0);
    std::vector<double> changes(static_cast<std::size_t>(N), 0.0);
    std::vector<char> counts(static_cast<std::size_t>(N), 0);
#pragma omp parallel
    {
        model_work w[C];
        reduction_work rw;
        if (reduced) size_reduction_work(rw, M);
        else if (coupled) size_work(w[0], M, CS);
        else
            for (model_work& x : w) size_work(x, M);
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < N; ++i) {
            if (unscored(g, in, i)) {
                // its pairing changes are the prior's too: they leave the estimate of the chance alone
                likely[i] = all_configurations;
                for (int m = 1; m < M; ++m) switches[static_cast<std::size_t>(i) * M + m] = 4.0 * r[m];
                continue;
            }
            counts[i] = 1;
            if (reduced) {
                likely[i] = all_configurations;
                log_l[i] = reduction_passes(g, in, reduced_dosage, i, interval, start, individual_error[i], marker_rate, rw);
                reduction_expectations(g, in, reduced_dosage, i, interval, rw, &switches[static_cast<std::size_t>(i) * M],
                                       &errors[static_cast<std::size_t>(i) * M], reduction_counts[i], &starts[3 * static_cast<std::size_t>(i)]);
                continue;
            }
            if (coupled) {
                likely[i] = all_configurations;
                log_l[i] = coupled_passes(g, in, i, r, pairing_change, individual_error[i], marker_rate, w[0]);
                changes[i] = coupled_expectations(g, in, i, r, pairing_change, w[0], &switches[static_cast<std::size_t>(i) * M],
                                                  &errors[static_cast<std::size_t>(i) * M]);
                continue;
            }
            double weight[C];
            log_l[i] = individual_passes(g, in, i, r, individual_error[i], marker_rate, w, weight,
                                         active ? (*active)[i] : all_configurations, first ? (*first)[i] : 0u);
            for (int c = 0; c < C; ++c)
                if (weight[c] >= unlikely_weight) likely[i] |= 1u << c;
            individual_expectations(g, in, i, r, w, weight, &switches[static_cast<std::size_t>(i) * M],
                                    &errors[static_cast<std::size_t>(i) * M]);
        }
    }
    expectation x;
    x.switches.assign(static_cast<std::size_t>(M), 0.0);
    x.errors.assign(static_cast<std::size_t>(M), 0.0);
    x.scored.assign(static_cast<std::size_t>(M), 0.0);
    x.marker_errors.assign(static_cast<std::size_t>(M), 0.0);
    x.individual_errors.assign(static_cast<std::size_t>(N), 0.0);
    x.individual_scored.assign(static_cast<std::size_t>(N), 0.0);
    x.individual_switches.assign(static_cast<std::size_t>(N), 0.0);
    // An expected error is the individual's rate's or the marker's (or both). The sums per marker
    // run over the individuals in order, those per individual over the markers in order, each in
    // parallel over blocks of what they sum into.
    auto of_individual = [&](int i, int m) {
        const double e = errors[static_cast<std::size_t>(i) * M + m];
        const double a = individual_error[i], either = either_error(a, marker_rate_at(marker_rate, m));
        return either > 0.0 ? e * a / either : e;
    };
    auto of_marker = [&](int i, int m) {
        const double e = errors[static_cast<std::size_t>(i) * M + m];
        const double b = marker_rate_at(marker_rate, m), either = either_error(individual_error[i], b);
        return either > 0.0 ? e * b / either : 0.0;
    };
    constexpr int block = 64;
#pragma omp parallel for schedule(static)
    for (int from = 0; from < M; from += block)
        for (int i = 0; i < N; ++i)
            for (int m = from; m < std::min(M, from + block); ++m) {
                x.switches[m] += switches[static_cast<std::size_t>(i) * M + m];
                x.errors[m] += errors[static_cast<std::size_t>(i) * M + m];
                x.marker_errors[m] += of_marker(i, m);
                if (counted(in, m, g.score[static_cast<std::size_t>(m) * N + i])) x.scored[m] += 1.0;
            }
#pragma omp parallel for schedule(static)
    for (int i = 0; i < N; ++i)
        for (int m = 0; m < M; ++m) {
            x.individual_errors[i] += of_individual(i, m);
            x.individual_switches[i] += switches[static_cast<std::size_t>(i) * M + m];
            if (counted(in, m, g.score[static_cast<std::size_t>(m) * N + i])) x.individual_scored[i] += 1.0;
        }
    // the intervals a pairing can change over: those that hold markers apart
    const int changing = changing_intervals(r);
    double total = 0.0;
    for (int i = 0; i < N; ++i) {
        total += log_l[i];
        if (reduced) {
            const interval_counts& n = reduction_counts[i];
            x.pairing_changes += n.changes;
            x.change_chances += n.chances;
            x.paired_starts += starts[3 * static_cast<std::size_t>(i)];
            x.reduced_starts += starts[3 * static_cast<std::size_t>(i) + 1];
            x.reduced_gametes += starts[3 * static_cast<std::size_t>(i) + 2];
            x.start_chances += counts[i] ? 2.0 : 0.0;
            continue;
        }
        x.pairing_changes += changes[i];
        x.change_chances += counts[i] ? 2.0 * changing : 0.0;
    }
    x.log10_likelihood = total / ln10;
    x.likely_configurations = std::move(likely);
    return x;
}

namespace {

constexpr double smallest_r = 1e-6, largest_r = 0.4999, smallest_error = 1e-5;
constexpr double largest_error = 0.2;
// weight, in scores, of the mean error rate in each individual's and each marker's own estimate;
// with multipoint_fit::spread_weight the individuals' weight is estimated from their spread, at
// least that and at most the most (in effect one rate for every individual)
constexpr double error_prior_scores = 50.0;
constexpr double most_error_prior_scores = 1e6;

// Rates drawn towards their mean by `weight` scores.
double drawn_rate(double errors, double scored, double mean, double weight) {
    return std::clamp((errors + weight * mean) / (scored + weight), smallest_error, largest_error);
}

// Chance of a pairing change per interval: the bounds of its estimate (above 0, so that EM can
// still move it), and its start.
constexpr double smallest_change = 1e-7, largest_change = 0.2, first_change = 0.005;
// The same for the chances that a gamete starts paired or double reduced at the first marker.
constexpr double smallest_start = 1e-6, largest_start = 0.3, first_start = 0.01;

// Where theta's rates of the chain lie: the chance of a change, then the chances of starting
// paired and double reduced (with_reduction).
struct chain_rates {
    bool with_change = false, with_reduction = false;
    std::size_t tail() const { return (with_change ? 1 : 0) + (with_reduction ? 2 : 0); }
};

// The EM map: the next values from the expectations at the given ones.
// theta = (r[1..M-1], error rate of individual 0 .. N-1[, error rate of marker 0 .. M-1][, chance
// of a pairing change]).
std::vector<double> em_update(const group_markers& g, const std::vector<double>& theta, bool with_markers,
                              chain_rates chain, bool fixed_error, bool spread_weight, double& log10_l,
                              std::vector<unsigned>& active, bool full,
                              expectation* keep = nullptr) {
    const int M = g.count, N = g.individual_count;
    const bool with_change = chain.with_change, with_reduction = chain.with_reduction;
    std::vector<double> r(static_cast<std::size_t>(M), 0.0);
    for (int m = 1; m < M; ++m) r[m] = theta[m - 1];
    const std::vector<double> error(theta.begin() + (M - 1), theta.begin() + (M - 1 + N));
    const double* marker_rate = with_markers ? theta.data() + (M - 1 + N) : nullptr;
    const std::size_t at_change = theta.size() - chain.tail();
    const double change = with_change ? theta[at_change] : 0.0;
    reduction_rates reduced;
    if (with_reduction) reduced = {theta[at_change + 1], theta[at_change + 2]};
    // a full step works out first the configurations that mattered before
    const bool hint = full && active.size() == static_cast<std::size_t>(N);
    expectation x = expectation_step(g, r, error, full ? nullptr : &active, marker_rate, hint ? &active : nullptr, change,
                                     with_reduction ? &reduced : nullptr);
    if (full) active = x.likely_configurations;
    log10_l = x.log10_likelihood;
    std::vector<double> next(theta.size());
    for (int m = 1; m < M; ++m) next[m - 1] = std::clamp(x.switches[m] / (4.0 * N), smallest_r, largest_r);
    double errors = 0.0, scored = 0.0;
    for (int i = 0; i < N; ++i) {
        errors += x.individual_errors[i];
        scored += x.individual_scored[i];
    }
    const double mean = scored > 0 ? errors / scored : error.empty() ? 0.0 : error[0];
    const double weight = spread_weight ? individual_error_weight(x.individual_errors, x.individual_scored,
                                                                  error_prior_scores, most_error_prior_scores)
                                        : error_prior_scores;
    for (int i = 0; i < N; ++i)
        next[M - 1 + i] =
            fixed_error ? error[i] : drawn_rate(x.individual_errors[i], x.individual_scored[i], mean, weight);
    if (with_markers) {
        double marker_errors = 0.0;
        for (int m = 0; m < M; ++m) marker_errors += x.marker_errors[m];
        const double marker_mean = scored > 0 ? marker_errors / scored : 0.0;
        for (int m = 0; m < M; ++m)
            next[M - 1 + N + m] = fixed_error ? marker_rate[m]
                                              : drawn_rate(x.marker_errors[m], x.scored[m], marker_mean, error_prior_scores);
    }
    if (with_change)
        next[at_change] = x.change_chances > 0.0
                              ? std::clamp(x.pairing_changes / x.change_chances, smallest_change, largest_change)
                              : change;
    if (with_reduction) {
        const bool any = x.start_chances > 0.0;
        next[at_change + 1] = any ? std::clamp(x.paired_starts / x.start_chances, smallest_start, largest_start) : reduced.paired_start;
        next[at_change + 2] = any ? std::clamp(x.reduced_starts / x.start_chances, smallest_start, largest_start) : reduced.reduced_start;
    }
    if (keep) *keep = std::move(x);
    return next;
}

// error: the error rates of theta's start (individuals, then markers), kept when fixed.
std::vector<double> clamped(std::vector<double> theta, int M, bool fixed_error, const std::vector<double>& error,
                            chain_rates chain) {
    for (int k = 0; k + 1 < M; ++k) theta[k] = std::clamp(theta[k], smallest_r, largest_r);
    for (std::size_t i = 0; i < error.size(); ++i)
        theta[M - 1 + i] = fixed_error ? error[i] : std::clamp(theta[M - 1 + i], smallest_error, largest_error);
    const std::size_t at_change = theta.size() - chain.tail();
    if (chain.with_change) theta[at_change] = std::clamp(theta[at_change], smallest_change, largest_change);
    if (chain.with_reduction)
        for (std::size_t k = at_change + 1; k < theta.size(); ++k) theta[k] = std::clamp(theta[k], smallest_start, largest_start);
    return theta;
}

double largest_r_change(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

}  // namespace

void fit_multipoint(const group_markers& g, multipoint_fit& fit, bool fixed_error, int max_steps, double flat_gain) {
    const int M = g.count, N = g.individual_count;
    fit.r.resize(static_cast<std::size_t>(M), 0.0);
    if (M == 0) return;
    if (fixed_error || fit.individual_error.size() != static_cast<std::size_t>(N))
        fit.individual_error.assign(static_cast<std::size_t>(N), fit.error_rate);
    if (!fit.marker_rates) fit.marker_rate.clear();
    else if (fit.marker_rate.size() != static_cast<std::size_t>(M))
        fit.marker_rate.assign(static_cast<std::size_t>(M), std::max(smallest_error, 0.25 * fit.error_rate));
    const bool with_markers = fit.marker_rates, with_change = fit.pairing_changes;
    const chain_rates chain{with_change, with_change && fit.double_reduction};
    // the configurations that mattered in the fit before, if any: a hint for the first full step
    std::vector<unsigned> active = fit.active;
    std::vector<double> theta(static_cast<std::size_t>(M - 1 + N) + fit.marker_rate.size() + chain.tail());
    for (int m = 1; m < M; ++m) theta[m - 1] = fit.r[m];
    std::copy(fit.individual_error.begin(), fit.individual_error.end(), theta.begin() + (M - 1));
    std::copy(fit.marker_rate.begin(), fit.marker_rate.end(), theta.begin() + (M - 1 + N));
    const std::size_t at_change = theta.size() - chain.tail();
    if (with_change) theta[at_change] = fit.pairing_change > 0.0 ? fit.pairing_change : first_change;
    if (chain.with_reduction) {
        theta[at_change + 1] = fit.paired_start > 0.0 ? fit.paired_start : first_start;
        theta[at_change + 2] = fit.reduced_start > 0.0 ? fit.reduced_start : first_start;
    }
    const std::vector<double> error0(theta.begin() + (M - 1), theta.begin() + (M - 1 + N) + fit.marker_rate.size());
    theta = clamped(theta, M, fixed_error, error0, chain);
    auto update = [&](const std::vector<double>& t, double& l, bool full, expectation* keep = nullptr) {
        return em_update(g, t, with_markers, chain, fixed_error, fit.spread_weight, l, active, full, keep);
    };
    int steps = 0, cycle = 0;
    double l0 = 0.0, l1 = 0.0, l2 = 0.0;
    double last_l0 = -std::numeric_limits<double>::infinity();
    int flat_cycles = 0;
    // Squared extrapolation: two EM steps give the direction; a step along it is kept only when
    // the EM step from there does not lower the likelihood below that of the plain steps.
    while (steps + 3 <= max_steps) {
        // a full step now and then finds the configurations that matter
        const bool full = cycle++ % 4 == 0;
        std::vector<double> t1 = update(theta, l0, full);
        std::vector<double> t2 = update(t1, l1, false);
        steps += 2;
        double rr = 0.0, vv = 0.0;
        std::vector<double> step(theta.size()), curve(theta.size());
        for (std::size_t k = 0; k < theta.size(); ++k) {
            step[k] = t1[k] - theta[k];
            curve[k] = t2[k] - 2.0 * t1[k] + theta[k];
            rr += step[k] * step[k];
            vv += curve[k] * curve[k];
        }
        std::vector<double> next = t2;
        if (vv > 0.0) {
            const double alpha = std::min(-1.0, -std::sqrt(rr / vv));
            std::vector<double> jump(theta.size());
            for (std::size_t k = 0; k < theta.size(); ++k)
                jump[k] = theta[k] - 2.0 * alpha * step[k] + alpha * alpha * curve[k];
            jump = clamped(jump, M, fixed_error, error0, chain);
            double lj = 0.0;
            std::vector<double> after_jump = update(jump, lj, false);
            ++steps;
            if (lj >= l1) next = after_jump;   // lj is the likelihood at the jump itself
            else {
                double l_after = 0.0;
                next = update(t2, l_after, false);
                ++steps;
            }
        }
        const double change = largest_r_change(next, theta);
        theta = next;
        if (change < 2e-5) break;
        flat_cycles = l0 - last_l0 < flat_gain ? flat_cycles + 1 : 0;
        last_l0 = l0;
        if (flat_cycles == 2) break;
    }
    // Final E-step at the values kept: likelihood, per-marker errors.
    expectation x;
    update(theta, l2, true, &x);
    ++steps;
    for (int m = 1; m < M; ++m) fit.r[m] = theta[m - 1];
    fit.r[0] = 0.0;
    std::copy(theta.begin() + (M - 1), theta.begin() + (M - 1 + N), fit.individual_error.begin());
    std::copy(theta.begin() + (M - 1 + N), theta.begin() + (M - 1 + N) + fit.marker_rate.size(), fit.marker_rate.begin());
    fit.pairing_change = with_change ? theta[at_change] : 0.0;
    fit.paired_start = chain.with_reduction ? theta[at_change + 1] : 0.0;
    fit.reduced_start = chain.with_reduction ? theta[at_change + 2] : 0.0;
    fit.reduced_share = x.start_chances > 0.0 ? x.reduced_gametes / (x.start_chances * M) : 0.0;
    double errors = 0.0, scored = 0.0;
    for (int i = 0; i < N; ++i) {
        errors += fit.individual_error[i] * x.individual_scored[i];
        scored += x.individual_scored[i];
    }
    if (!fixed_error && scored > 0) fit.error_rate = errors / scored;
    fit.log10_likelihood = x.log10_likelihood;
    fit.active = x.likely_configurations;
    fit.individual_switches = x.individual_switches;
    fit.marker_error.assign(static_cast<std::size_t>(M), 0.0);
    for (int m = 0; m < M; ++m) fit.marker_error[m] = x.scored[m] > 0 ? x.errors[m] / x.scored[m] : 0.0;
    fit.iterations = steps;
}

void phase_likelihoods(const group_markers& g, const multipoint_fit& fit, int parent,
                       const std::vector<std::vector<std::array<int, 4>>>& candidates,
                       std::vector<std::vector<double>>& gain) {
    static const qtl_genotype_tables tables = make_qtl_genotype_tables();
    const configuration_tables& conf = pairing_configurations();
    const int M = g.count, N = g.individual_count;
    const marker_inputs in = model_inputs(g);
    // Per marker and candidate: the expected dosage of every state of every configuration.
    std::vector<std::vector<int>> cand_dosage(static_cast<std::size_t>(M));
    for (int m = 0; m < M; ++m) {
        for (const std::array<int, 4>& v : candidates[m]) {
            std::array<int, 8> ph = g.phase[m];
            for (int h = 0; h < 4; ++h) ph[4 * parent + h] = v[h];
            std::vector<int> d(static_cast<std::size_t>(C) * S);
            state_dosages(ph, d.data());
            cand_dosage[m].insert(cand_dosage[m].end(), d.begin(), d.end());
        }
    }
    (void)tables;
    (void)conf;
    // per individual, marker, candidate: log of the likelihood ratio; summed in individual order
    std::vector<std::size_t> offset(static_cast<std::size_t>(M) + 1, 0);
    for (int m = 0; m < M; ++m) offset[m + 1] = offset[m] + candidates[m].size();
    std::vector<double> per(static_cast<std::size_t>(N) * offset[M], 0.0);
#pragma omp parallel
    {
        model_work w[C];
        for (model_work& x : w) size_work(x, M);
        std::vector<double> ratio;
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < N; ++i) {
            if (unscored(g, in, i)) continue;   // adds nothing
            double weight[C];
            individual_passes(g, in, i, fit.r, error_of(fit, i), marker_rates_of(fit), w, weight, active_of(fit, i));
            for (int m = 0; m < M; ++m) {
                const int obs = g.score[static_cast<std::size_t>(m) * N + i];
                double* out = &per[static_cast<std::size_t>(i) * offset[M] + offset[m]];
                const std::size_t K = candidates[m].size();
                if (!counted(in, m, obs)) continue;   // a missing score says nothing about the phase
                double of_dosage[5];
                const double rate = either_error(error_of(fit, i), marker_rate_at(marker_rates_of(fit), m));
                score_given_dosage(in, m, obs, rate, of_dosage);
                ratio.assign(K, 0.0);
                for (int c = 0; c < C; ++c) {
                    if (weight[c] < negligible_weight) continue;
                    double f[S];
                    state_before_marker(w[c], m, fit.r, f);
                    const double* bm = w[c].beta.data() + static_cast<std::size_t>(m) * S;
                    double fb[S];
                    for (int s = 0; s < S; ++s) fb[s] = f[s] * bm[s];
                    const double own = w[c].scale[m];
                    for (std::size_t k = 0; k < K; ++k) {
                        const int* d = &cand_dosage[m][(k * C + c) * S];
                        double v = 0.0;
                        for (int s = 0; s < S; ++s) v += fb[s] * of_dosage[d[s]];
                        ratio[k] += weight[c] * v / own;
                    }
                }
                for (std::size_t k = 0; k < K; ++k) out[k] = std::log10(ratio[k]);
            }
        }
    }
    gain.assign(static_cast<std::size_t>(M), {});
    for (int m = 0; m < M; ++m) gain[m].assign(candidates[m].size(), 0.0);
    for (int i = 0; i < N; ++i)
        for (int m = 0; m < M; ++m)
            for (std::size_t k = 0; k < candidates[m].size(); ++k)
                gain[m][k] += per[static_cast<std::size_t>(i) * offset[M] + offset[m] + k];
}

std::vector<double> swap_likelihoods(const group_markers& g, const multipoint_fit& fit) {
    const int M = g.count, N = g.individual_count;
    std::vector<double> gain(static_cast<std::size_t>(M > 1 ? M - 1 : 0), 0.0);
    if (M < 2) return gain;
    const marker_inputs in = model_inputs(g);
    std::vector<double> per(static_cast<std::size_t>(N) * (M - 1), 0.0);
#pragma omp parallel
    {
        model_work w[C];
        for (model_work& x : w) size_work(x, M);
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < N; ++i) {
            if (unscored(g, in, i)) continue;   // adds nothing
            double weight[C];
            individual_passes(g, in, i, fit.r, error_of(fit, i), marker_rates_of(fit), w, weight, active_of(fit, i));
            double* out = &per[static_cast<std::size_t>(i) * (M - 1)];
            for (int m = 0; m + 1 < M; ++m) {
                double kept = 0.0, swapped = 0.0;
                for (int c = 0; c < C; ++c) {
                    if (weight[c] < negligible_weight) continue;
                    const double* e = w[c].emission.data();
                    const double* em = e + static_cast<std::size_t>(m) * S;
                    const double* en = em + S;
                    double f[S];
                    state_before_marker(w[c], m, fit.r, f);
                    double tail[S];   // e[m+2] beta[m+2] carried back over the interval after m+1
                    if (m + 2 < M) {
                        const double* e2 = e + static_cast<std::size_t>(m + 2) * S;
                        const double* b2 = w[c].beta.data() + static_cast<std::size_t>(m + 2) * S;
                        for (int s = 0; s < S; ++s) tail[s] = e2[s] * b2[s];
                        hmm_transition(tail, fit.r[m + 2]);
                    } else {
                        for (int s = 0; s < S; ++s) tail[s] = 1.0;
                    }
                    double a[S], b[S];
                    for (int s = 0; s < S; ++s) {
                        a[s] = f[s] * em[s];
                        b[s] = f[s] * en[s];
                    }
                    hmm_transition(a, fit.r[m + 1]);
                    hmm_transition(b, fit.r[m + 1]);
                    double va = 0.0, vb = 0.0;
                    for (int s = 0; s < S; ++s) {
                        va += a[s] * en[s] * tail[s];
                        vb += b[s] * em[s] * tail[s];
                    }
                    // both in the same scale, so only their ratio per configuration matters
                    const double own = w[c].scale[m] * (m + 1 < M ? w[c].scale[m + 1] : 1.0);
                    kept += weight[c] * va / own;
                    swapped += weight[c] * vb / own;
                }
                out[m] = kept > 0.0 && swapped > 0.0 ? std::log10(swapped / kept) : 0.0;
            }
        }
    }
    for (int i = 0; i < N; ++i)
        for (int m = 0; m + 1 < M; ++m) gain[m] += per[static_cast<std::size_t>(i) * (M - 1) + m];
    return gain;
}

std::vector<std::vector<double>> insertion_likelihoods(const group_markers& g, const multipoint_fit& fit,
                                                       const group_markers& extra, double end_cm,
                                                       const slot_window* window) {
    const int M = g.count, N = g.individual_count, X = extra.count;
    std::vector<std::vector<double>> gain(static_cast<std::size_t>(X), std::vector<double>(static_cast<std::size_t>(M + 1), 0.0));
    if (M == 0 || X == 0) return gain;
    const marker_inputs in = model_inputs(g);
    const marker_inputs extra_in = model_inputs(extra);
    const std::vector<int>& extra_dosage = extra_in.dosage;
    const double extra_rate = mean_marker_rate(fit);   // a marker not in the fit: the markers' mean
    // each interval split in two halves of equal Haldane length: (1 - 2 r_half)^2 = 1 - 2 r
    std::vector<double> half(static_cast<std::size_t>(M), 0.0);
    for (int m = 1; m < M; ++m) half[m] = haldane_half_interval(fit.r[m]);
    const double r_end = haldane_recombination(end_cm);
    // For a marker put in slot j the likelihood is sum_s slot[j][s] e_x(s), with slot[j] the
    // chance of each state at the new marker joined with everything before and after it (the
    // transition is symmetric, so both halves of the split interval can be carried to it). slot[j]
    // does not depend on the marker, and e_x(s) depends only on the state's dosage: each marker and
    // slot costs one sum over the 16 states. First the slots of every individual's configurations
    // that matter, then the markers, each summed over the individuals in order (so that the sums do
    // not depend on the number of threads).
    constexpr int W = S;   // a slot's 16 values
    std::vector<std::vector<int>> config_of(static_cast<std::size_t>(N));
    std::vector<std::vector<double>> weight_of(static_cast<std::size_t>(N));
    std::vector<std::vector<double>> slots_of(static_cast<std::size_t>(N));   // per configuration kept: (M + 1) x W
#pragma omp parallel
    {
        model_work w[C];
        for (model_work& x : w) size_work(x, M);
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < N; ++i) {
            if (unscored(extra, extra_in, i)) continue;   // adds nothing
            double weight[C];
            individual_passes(g, in, i, fit.r, error_of(fit, i), marker_rates_of(fit), w, weight, active_of(fit, i));
            for (int c = 0; c < C; ++c) {
                if (weight[c] < negligible_weight) continue;
                config_of[i].push_back(c);
                weight_of[i].push_back(weight[c]);
                std::vector<double>& all = slots_of[i];
                const std::size_t base = all.size();
                all.resize(base + static_cast<std::size_t>(M + 1) * W);
                double* p = all.data() + base;
                const double* a = w[c].alpha.data();
                const double* b = w[c].beta.data();
                const double* e = w[c].emission.data();
                const double* scale = w[c].scale.data();
                // before the first marker
                for (int t = 0; t < S; ++t) p[t] = e[t] * b[t];
                hmm_transition(p, r_end);
                for (int t = 0; t < S; ++t) p[t] /= S * scale[0];
                // between markers m-1 and m
                for (int m = 1; m < M; ++m) {
                    double before[S], after[S];
                    std::copy(a + static_cast<std::size_t>(m - 1) * S, a + static_cast<std::size_t>(m) * S, before);
                    hmm_transition(before, half[m]);
                    const double* em = e + static_cast<std::size_t>(m) * S;
                    const double* bm = b + static_cast<std::size_t>(m) * S;
                    for (int t = 0; t < S; ++t) after[t] = em[t] * bm[t];
                    hmm_transition(after, half[m]);
                    double* pm = p + static_cast<std::size_t>(m) * W;
                    for (int t = 0; t < S; ++t) pm[t] = before[t] * after[t] / scale[m];
                }
                // after the last marker
                double* pl = p + static_cast<std::size_t>(M) * W;
                std::copy(a + static_cast<std::size_t>(M - 1) * S, a + static_cast<std::size_t>(M) * S, pl);
                hmm_transition(pl, r_end);
            }
        }
        std::vector<double> ratio(static_cast<std::size_t>(M + 1));
#pragma omp for schedule(dynamic, 8)
        for (int x = 0; x < X; ++x) {
            const int lo = window ? window->first[x] : 0, hi = window ? window->last[x] : M;
            for (int i = 0; i < N; ++i) {
                const int obs = extra.score[static_cast<std::size_t>(x) * N + i];
                if (!counted(extra_in, x, obs)) continue;   // a missing score fits every slot alike
                std::fill(ratio.begin() + lo, ratio.begin() + hi + 1, 0.0);
                double of_dosage[5];
                score_given_dosage(extra_in, x, obs, either_error(error_of(fit, i), extra_rate), of_dosage);
                for (std::size_t k = 0; k < config_of[i].size(); ++k) {
                    const int c = config_of[i][k];
                    const int* d = &extra_dosage[(static_cast<std::size_t>(x) * C + c) * S];
                    const double wk = weight_of[i][k];
                    double e[S];
                    for (int t = 0; t < S; ++t) e[t] = wk * of_dosage[d[t]];
                    const double* p = slots_of[i].data() + k * static_cast<std::size_t>(M + 1) * W;
                    for (int m = lo; m <= hi; ++m) {
                        const double* pm = p + static_cast<std::size_t>(m) * W;
                        double v = 0.0;
                        for (int t = 0; t < S; ++t) v += pm[t] * e[t];
                        ratio[m] += v;
                    }
                }
                for (int j = lo; j <= hi; ++j) gain[x][j] += std::log10(ratio[j]);
            }
        }
    }
    if (window)
        for (int x = 0; x < X; ++x)
            for (int j = 0; j <= M; ++j)
                if (j < window->first[x] || j > window->last[x]) gain[x][j] = -std::numeric_limits<double>::infinity();
    return gain;
}

std::array<std::vector<double>, 2> block_insertion_likelihoods(const group_markers& g, const multipoint_fit& fit,
                                                               const group_markers& block, const std::vector<double>& block_r,
                                                               const double* block_rate, double end_cm) {
    const int M = g.count, N = g.individual_count, B = block.count;
    std::array<std::vector<double>, 2> gain;
    gain[0].assign(static_cast<std::size_t>(M + 1), 0.0);
    gain[1].assign(static_cast<std::size_t>(M + 1), 0.0);
    if (M == 0 || B == 0) return gain;
    const marker_inputs in = model_inputs(g);
    const marker_inputs block_in = model_inputs(block);
    std::vector<double> half(static_cast<std::size_t>(M), 0.0);
    for (int m = 1; m < M; ++m) half[m] = haldane_half_interval(fit.r[m]);
    const double r_end = haldane_recombination(end_cm);
    // per individual and slot, both ways: the natural log of the likelihood ratio; summed in
    // individual order afterwards, so that the sums do not depend on the number of threads
    std::vector<double> per(static_cast<std::size_t>(N) * 2 * (M + 1), 0.0);
#pragma omp parallel
    {
        model_work w[C];
        for (model_work& x : w) size_work(x, M);
        std::vector<double> block_emission(static_cast<std::size_t>(B) * S);
        std::vector<double> block_chance(static_cast<std::size_t>(B) * 5);
        std::vector<double> ratio(static_cast<std::size_t>(2) * (M + 1));
        std::vector<double> log_scale(static_cast<std::size_t>(2) * (M + 1));
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < N; ++i) {
            if (unscored(g, in, i) && unscored(block, block_in, i)) continue;   // adds nothing
            double weight[C];
            individual_passes(g, in, i, fit.r, error_of(fit, i), marker_rates_of(fit), w, weight, active_of(fit, i));
            // the configurations' terms differ in scale: each slot's are added relative to the first
            std::fill(ratio.begin(), ratio.end(), 0.0);
            std::fill(log_scale.begin(), log_scale.end(), -std::numeric_limits<double>::infinity());
            score_chances(block, block_in, i, error_of(fit, i), block_rate, block_chance.data());
            for (int c = 0; c < C; ++c) {
                if (weight[c] < negligible_weight) continue;
                hmm_emissions(emission_source(block_in, c * S, block_chance.data()), S, 0, B, block_emission.data());
                // the block's pass, the same for every slot (reversed: its transpose)
                double through[S * S];
                const double log_through = hmm_block_operator(through, B, block_emission.data(), block_r.data());
                const double* a = w[c].alpha.data();
                const double* b = w[c].beta.data();
                const double* e = w[c].emission.data();
                const double* scale = w[c].scale.data();
                for (int j = 0; j <= M; ++j) {
                    // the chance of each state where the block begins, and the tail after it ends
                    double before[S], after[S];
                    if (j == 0) std::fill(before, before + S, 1.0 / S);
                    else {
                        std::copy(a + static_cast<std::size_t>(j - 1) * S, a + static_cast<std::size_t>(j) * S, before);
                        hmm_transition(before, j < M ? half[j] : r_end);
                    }
                    double divide = 1.0;
                    if (j < M) {
                        const double* ej = e + static_cast<std::size_t>(j) * S;
                        const double* bj = b + static_cast<std::size_t>(j) * S;
                        for (int t = 0; t < S; ++t) after[t] = ej[t] * bj[t];
                        hmm_transition(after, j > 0 ? half[j] : r_end);
                        divide = scale[j];
                    } else {
                        std::fill(after, after + S, 1.0);
                    }
                    // after . T before (as it is) and before . T after (reversed), T's columns
                    // in `through`
                    double dot[2] = {0.0, 0.0};
                    for (int from = 0; from < S; ++from) {
                        const double* column = through + from * S;
                        double along = 0.0;
                        for (int t = 0; t < S; ++t) along += column[t] * after[t];
                        dot[0] += before[from] * along;
                        double back = 0.0;
                        for (int t = 0; t < S; ++t) back += column[t] * before[t];
                        dot[1] += after[from] * back;
                    }
                    for (int way = 0; way < 2; ++way) {
                        const double term = std::log(weight[c]) + log_through + std::log(dot[way] / divide);
                        // log(exp(x) + exp(term)), x the slot's sum so far
                        double& x = log_scale[static_cast<std::size_t>(way) * (M + 1) + j];
                        if (x == -std::numeric_limits<double>::infinity()) x = term;
                        else if (term > x) x = term + std::log1p(std::exp(x - term));
                        else x = x + std::log1p(std::exp(term - x));
                    }
                }
            }
            std::copy(log_scale.begin(), log_scale.end(), per.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(i) * 2 * (M + 1)));
        }
    }
    for (int i = 0; i < N; ++i)
        for (int way = 0; way < 2; ++way)
            for (int j = 0; j <= M; ++j)
                gain[way][j] += per[(static_cast<std::size_t>(i) * 2 + way) * (M + 1) + j] / ln10;
    return gain;
}

namespace {

// For every pair of relabellings (P1's perm a, P2's perm b, index 24 a + b) and every
// configuration c and state s of the relabelled markers: the configuration and state of the
// markers as they are that behave the same. A relabelled marker carries at homologue perm[j] what
// the marker carried at j, so a gamete of homologues G under the new labels reads the scores of
// perm^-1(G), and a bivalent of the new labels is perm^-1 of it. as_c[(24a + b) * 9 + c],
// as_s[((24a + b) * 9 + c) * 16 + s].
struct relabel_tables {
    std::vector<int> as_c, as_s;
};

const relabel_tables& relabelling() {
    static const relabel_tables t = [] {
        const qtl_genotype_tables tables = make_qtl_genotype_tables();
        const configuration_tables& conf = pairing_configurations();
        const std::vector<std::array<int, 4>>& perms = homologue_permutations();
        const int P = static_cast<int>(perms.size());
        // pairing k of a parent: homologue 0 with 1 + k, the other two together
        auto pairing_of = [](int x, int y) {   // the pairing that has x and y in one bivalent
            const int other = x == 0 ? y : y == 0 ? x : -1;
            if (other > 0) return other - 1;
            // neither is 0: 0 is with the homologue that is neither x nor y
            for (int h = 1; h < 4; ++h)
                if (h != x && h != y) return h - 1;
            return -1;
        };
        auto key = [](int a, int b) { return a < b ? 4 * a + b : 4 * b + a; };
        relabel_tables r;
        r.as_c.resize(static_cast<std::size_t>(P) * P * C);
        r.as_s.resize(static_cast<std::size_t>(P) * P * C * S);
        for (int a = 0; a < P; ++a)
            for (int b = 0; b < P; ++b) {
                std::array<int, 4> inv1{}, inv2{};
                for (int j = 0; j < 4; ++j) {
                    inv1[perms[a][j]] = j;
                    inv2[perms[b][j]] = j;
                }
                for (int c = 0; c < C; ++c) {
                    const int k1 = c / 3, k2 = c % 3;   // pairings: 0 with 1 + k
                    const int c1 = pairing_of(inv1[0], inv1[1 + k1]), c2 = pairing_of(inv2[0], inv2[1 + k2]);
                    const int to = 3 * c1 + c2;
                    const std::size_t at = (static_cast<std::size_t>(a) * P + b) * C + c;
                    r.as_c[at] = to;
                    for (int s = 0; s < S; ++s) {
                        const int* h = tables.homologues[conf.genotype[c][s]];
                        const int g1 = key(inv1[h[0] - 1], inv1[h[1] - 1]), g2 = key(inv2[h[2] - 5], inv2[h[3] - 5]);
                        int found = -1;
                        for (int t = 0; t < S && found < 0; ++t) {
                            const int* q = tables.homologues[conf.genotype[to][t]];
                            if (key(q[0] - 1, q[1] - 1) == g1 && key(q[2] - 5, q[3] - 5) == g2) found = t;
                        }
                        r.as_s[at * S + s] = found;
                    }
                }
            }
        return r;
    }();
    return t;
}

}  // namespace

std::vector<std::vector<double>> relabel_likelihoods(const group_markers& g, const multipoint_fit& fit,
                                                     const std::vector<int>& cuts) {
    const int M = g.count, N = g.individual_count, K = static_cast<int>(cuts.size());
    const int P = static_cast<int>(homologue_permutations().size()), PP = P * P;
    std::vector<std::vector<double>> gain(static_cast<std::size_t>(K), std::vector<double>(static_cast<std::size_t>(PP), 0.0));
    if (M < 2 || K == 0) return gain;
    const relabel_tables& t = relabelling();
    const marker_inputs in = model_inputs(g);
    // per individual, cut and relabelling: the natural log likelihood; summed in individual
    // order afterwards, so that the sums do not depend on the number of threads
    std::vector<double> per(static_cast<std::size_t>(N) * K * PP, 0.0);
#pragma omp parallel
    {
        std::vector<double> e(static_cast<std::size_t>(M) * S), alpha(static_cast<std::size_t>(M) * S),
            beta(static_cast<std::size_t>(M) * S), scale(static_cast<std::size_t>(M)), own_scale(static_cast<std::size_t>(M)),
            chance(static_cast<std::size_t>(M) * 5);
        // at each cut k and configuration: the forward values at k-1 (normalised) with the log of
        // their scale, and the emission x backward values at k (normalised) with theirs
        std::vector<double> before(static_cast<std::size_t>(K) * C * S), after(static_cast<std::size_t>(K) * C * S);
        std::vector<double> log_before(static_cast<std::size_t>(K) * C), log_after(static_cast<std::size_t>(K) * C);
        std::vector<double> terms(static_cast<std::size_t>(C));
#pragma omp for schedule(dynamic, 4)
        for (int i = 0; i < N; ++i) {
            if (unscored(g, in, i)) continue;   // adds nothing
            score_chances(g, in, i, error_of(fit, i), marker_rates_of(fit), chance.data());
            for (int c = 0; c < C; ++c) {
                // the forward values divided by their sums; the backward values by their own sums,
                // so that the two sides of a cut are each in a scale of their own
                hmm_chain chain = fixed_chain(M, in, c, chance.data(), fit.r);
                chain.rescale = hmm_rescale::by_division;
                hmm_forward(chain, e.data(), alpha.data(), scale.data());
                hmm_backward(chain, e.data(), nullptr, beta.data(), own_scale.data());
                double log_v = 0.0;
                for (int m = 0; m < M; ++m) {
                    log_v += std::log(scale[m]);
                    for (int k = 0; k < K; ++k)
                        if (cuts[k] == m + 1) {
                            const double* am = &alpha[static_cast<std::size_t>(m) * S];
                            std::copy(am, am + S, &before[(static_cast<std::size_t>(k) * C + c) * S]);
                            log_before[static_cast<std::size_t>(k) * C + c] = log_v;
                        }
                }
                log_v = 0.0;
                for (int m = M - 1; m >= 1; --m) {
                    log_v += std::log(own_scale[m]);
                    for (int k = 0; k < K; ++k)
                        if (cuts[k] == m) {
                            // emission x backward at m, divided by its sum (as the backward pass had it)
                            const double* em = &e[static_cast<std::size_t>(m) * S];
                            const double* bm = &beta[static_cast<std::size_t>(m) * S];
                            double* u = &after[(static_cast<std::size_t>(k) * C + c) * S];
                            for (int s = 0; s < S; ++s) u[s] = em[s] * bm[s] / own_scale[m];
                            log_after[static_cast<std::size_t>(k) * C + c] = log_v;
                        }
                }
            }
            for (int k = 0; k < K; ++k) {
                const double r = fit.r[cuts[k]];
                for (int ab = 0; ab < PP; ++ab) {
                    double top = -std::numeric_limits<double>::infinity();
                    for (int c = 0; c < C; ++c) {
                        const std::size_t at = static_cast<std::size_t>(ab) * C + c;
                        const int to = t.as_c[at];
                        const double* u = &after[(static_cast<std::size_t>(k) * C + to) * S];
                        double w[S];
                        for (int s = 0; s < S; ++s) w[s] = u[t.as_s[at * S + s]];
                        hmm_transition(w, r);
                        const double* f = &before[(static_cast<std::size_t>(k) * C + c) * S];
                        double dot = 0.0;
                        for (int s = 0; s < S; ++s) dot += f[s] * w[s];
                        terms[c] = log_before[static_cast<std::size_t>(k) * C + c] +
                                   log_after[static_cast<std::size_t>(k) * C + to] + std::log(dot);
                        top = std::max(top, terms[c]);
                    }
                    double total = 0.0;
                    for (int c = 0; c < C; ++c) total += std::exp(terms[c] - top);
                    per[(static_cast<std::size_t>(i) * K + k) * PP + ab] = top + std::log(total / C);
                }
            }
        }
    }
    for (int i = 0; i < N; ++i)
        for (int k = 0; k < K; ++k) {
            const double* row = &per[(static_cast<std::size_t>(i) * K + k) * PP];
            for (int ab = 0; ab < PP; ++ab) gain[k][ab] += (row[ab] - row[0]) / ln10;
        }
    return gain;
}
