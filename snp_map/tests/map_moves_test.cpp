// The moves of the local search on small simulated families of known order and phases: a map
// spoiled in the way a move is meant to mend (a stretch reversed or put elsewhere, an end folded
// back, a marker in a wrong slot or phase, the markers of one place put elsewhere together, a
// tail with its homologues renumbered) comes back to the true map; and the gaps that cut
// markers loose from the ends of a map.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "cross_model.h"
#include "map_function.h"
#include "map_moves.h"
#include "marker_screening.h"
#include "pair_table.h"
#include "sim_random.h"

namespace {

// A family whose markers (file numbers 0 .. markers-1, in true map order) segregate from both
// parents, with phases that tell all four homologues of each parent apart; the meioses are the
// simulator's, the scores follow from the phases chosen here, none missing or wrong.
struct known_family {
    marker_scores data;
    std::vector<homologue_codes> phase[2];   // true phases, by file number
};

// With per_place > 1, each simulated place carries that many markers (file numbers per_place m
// .. per_place (m + 1) - 1 at place m), each with phases of its own; with errors > 0, about that
// share of the scores is one dosage off.
known_family simulate(int markers, double length_cm, int individuals, std::uint64_t seed, int per_place = 1,
                      double errors = 0.0) {
    cross_settings settings;
    settings.seed = seed;
    settings.individuals = individuals;
    settings.markers = markers;
    settings.length_cm = length_cm;
    sim_family f = simulate_family(settings);
    const homologue_codes patterns[] = {{2, 1, 1, 1}, {1, 2, 1, 1}, {1, 1, 2, 1}, {1, 1, 1, 2},
                                        {2, 2, 1, 1}, {2, 1, 2, 1}, {1, 2, 1, 2}, {1, 1, 2, 2}};
    sim_random error_g = make_random(seed, 1);
    known_family k;
    k.data.individual_count = individuals;
    k.data.marker_count = markers * per_place;
    for (int m = 0; m < k.data.marker_count; ++m) {
        sim_marker mk = f.markers[static_cast<std::size_t>(m / per_place)];
        const homologue_codes& a = patterns[m % 8];
        const homologue_codes& b = patterns[(3 * m + 5) % 8];
        for (int h = 0; h < 4; ++h) {
            mk.phase[h] = a[h];
            mk.phase[4 + h] = b[h];
        }
        mk.p1_dosage = carried_alleles(a);
        mk.p2_dosage = carried_alleles(b);
        k.phase[0].push_back(a);
        k.phase[1].push_back(b);
        k.data.marker_name.push_back(mk.name);
        k.data.p1_dosage.push_back(mk.p1_dosage);
        k.data.p2_dosage.push_back(mk.p2_dosage);
        for (int i = 0; i < individuals; ++i) {
            int d = true_dosage(f, i, mk);
            if (errors > 0.0 && next_uniform(error_g) < errors) d = d > 0 ? d - 1 : d + 1;
            k.data.scores.push_back(d);
        }
    }
    return k;
}

// The markers `order` (file numbers) with their true phases, fitted as map_group fits a map.
working_map fitted_map(const known_family& k, const std::vector<int>& order, const search_settings& s) {
    working_map map;
    map.family = &k.data;
    map.order = order;
    for (int m : order)
        for (int p = 0; p < 2; ++p) map.phase[p].push_back(k.phase[p][m]);
    std::vector<double> position(order.size());
    for (std::size_t j = 0; j < order.size(); ++j) position[j] = 5.0 * static_cast<double>(j);
    map.fit.marker_rates = true;
    map.fit.r = start_fractions(position, s);
    fit_multipoint(model_input(map), map.fit);
    return map;
}

std::vector<int> true_order(int markers) {
    std::vector<int> order(static_cast<std::size_t>(markers));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// The map's phases are the true ones of its markers.
bool true_phases(const known_family& k, const working_map& map) {
    for (std::size_t j = 0; j < map.order.size(); ++j)
        for (int p = 0; p < 2; ++p)
            if (map.phase[p][j] != k.phase[p][map.order[j]]) return false;
    return true;
}

TEST(MapMoves, StretchReversedOrMovedGoesBack) {
    // 32 markers over 160 cM (about 5 cM apart): a stretch of 7 (at most a quarter of the map)
    // reversed where it lies leaves intervals of about 35 cM at its ends, and one moved to
    // another place wider ones still; both are far above four medians (about 20 cM)
    struct spoiled_case {
        const char* what;
        int from, to;   // markers from .. to-1 of the true order
        int slot;       // put before this marker of the rest (-1: where they were)
        bool reversed;
    };
    const spoiled_case cases[] = {{"reversed in place", 12, 19, -1, true},
                                  {"moved towards the end", 6, 12, 22, false},
                                  {"moved and reversed", 20, 26, 8, true},
                                  {"moved back and reversed", 14, 20, 26, true}};
    const search_settings s;
    const known_family k = simulate(32, 160.0, 200, 11);
    for (const spoiled_case& c : cases) {
        const std::vector<int> truth = true_order(32);
        std::vector<int> block(truth.begin() + c.from, truth.begin() + c.to), order;
        if (c.reversed) std::reverse(block.begin(), block.end());
        for (int m : truth) {
            if (m >= c.from && m < c.to) {
                if (c.slot < 0 && m == c.from) order.insert(order.end(), block.begin(), block.end());
                continue;
            }
            if (m == c.slot) order.insert(order.end(), block.begin(), block.end());
            order.push_back(m);
        }
        ASSERT_EQ(order.size(), truth.size()) << c.what;
        working_map map = fitted_map(k, order, s);
        const double spoiled = map.fit.log10_likelihood;
        move_blocks(map, s);
        EXPECT_EQ(map.order, truth) << c.what;
        EXPECT_TRUE(true_phases(k, map)) << c.what;
        EXPECT_GT(map.fit.log10_likelihood, spoiled) << c.what;
    }
}

TEST(MapMoves, MarkersAtOnePlaceMoveTogether) {
    // 12 places 5 cM apart with per_place markers at each (156 individuals, as in the real
    // family); the markers of place 3 all put just before place `target`. In the first three
    // cases, taken out one at a time, each is held where it lies by the others (the map ends
    // with them there, or mixed into the next place); in the last three, taken out only as runs,
    // a pair comes back next to its place but on the wrong side of a neighbour, or one of its
    // markers is left mixed with the next place.
    struct spoiled_case {
        int per_place, target;
        std::uint64_t seed;
        double errors;
    };
    const spoiled_case cases[] = {{3, 5, 21, 0.0}, {4, 5, 22, 0.0}, {4, 6, 21, 0.0},
                                  {2, 5, 22, 0.0}, {2, 6, 21, 0.0}, {2, 6, 21, 0.02}};
    const search_settings s;
    for (const spoiled_case& c : cases) {
        const int per = c.per_place;
        const known_family k = simulate(12, 55.0, 156, c.seed, per, c.errors);
        std::vector<int> order;
        for (int m = 0; m < 12 * per; ++m) {
            if (m == c.target * per)
                for (int q = 0; q < per; ++q) order.push_back(3 * per + q);
            if (m / per != 3) order.push_back(m);
        }
        working_map map = fitted_map(k, order, s);
        const double spoiled = map.fit.log10_likelihood;
        reinsert_every_marker(map, s);
        // the markers of each place together, the places in their true order
        std::vector<int> places;
        for (int m : map.order)
            if (places.empty() || places.back() != m / per) places.push_back(m / per);
        std::vector<int> true_places(12);
        std::iota(true_places.begin(), true_places.end(), 0);
        EXPECT_EQ(places, true_places) << per << " at " << c.target << ", errors " << c.errors;
        EXPECT_TRUE(true_phases(k, map)) << per << " at " << c.target << ", errors " << c.errors;
        EXPECT_GT(map.fit.log10_likelihood, spoiled) << per << " at " << c.target << ", errors " << c.errors;
    }
}

TEST(MapMoves, RunLaidDownApartLeavesWhole) {
    // 12 places 5 cM apart with 3 markers at each; the markers of place 3 laid down just before
    // place `target`, where the fitted intervals on both sides of them come out wide (over 25 cM:
    // nothing there links them), but each of them has the others for neighbours. Taken out whole,
    // with the map fitted without them, they go back to their place.
    struct spoiled_case {
        std::uint64_t seed;
        int target;
    };
    const search_settings s;
    for (const spoiled_case c : {spoiled_case{23, 11}, {25, 10}, {26, 11}, {27, 10}}) {
        const known_family k = simulate(12, 55.0, 156, c.seed, 3, 0.0);
        std::vector<int> order;
        for (int m = 0; m < 36; ++m) {
            if (m == c.target * 3)
                for (int q = 0; q < 3; ++q) order.push_back(9 + q);
            if (m / 3 != 3) order.push_back(m);
        }
        working_map map = fitted_map(k, order, s);
        const double spoiled = map.fit.log10_likelihood;
        replace_far_markers(map, s, true);
        std::vector<int> places;
        for (int m : map.order)
            if (places.empty() || places.back() != m / 3) places.push_back(m / 3);
        std::vector<int> true_places(12);
        std::iota(true_places.begin(), true_places.end(), 0);
        EXPECT_EQ(places, true_places) << c.seed << " " << c.target;
        EXPECT_TRUE(true_phases(k, map)) << c.seed << " " << c.target;
        EXPECT_GT(map.fit.log10_likelihood, spoiled) << c.seed << " " << c.target;
    }
}

TEST(MapMoves, FoldedEndUnfolds) {
    // 24 markers over 120 cM; the end from marker `cut` on laid down backwards alongside the rest:
    // the fold is an interval of several true ones, and reversing that end where it lies mends it
    const search_settings s;
    const known_family k = simulate(24, 120.0, 200, 5);
    for (int cut : {8, 16}) {
        const std::vector<int> truth = true_order(24);
        std::vector<int> order = truth;
        std::reverse(order.begin() + cut, order.end());
        working_map map = fitted_map(k, order, s);
        unfold_ends(map, s);
        EXPECT_EQ(map.order, truth) << cut;
        EXPECT_TRUE(true_phases(k, map)) << cut;
    }
}

TEST(MapMoves, MarkerGoesBackToItsSlotAndPhase) {
    // 16 markers over 75 cM; one marker put elsewhere (and maybe given another phase in P1) is
    // taken out and put back: into its true slot, and with every phase tried, its true phase
    struct spoiled_case {
        int marker, before;   // marker moved to just before marker `before` (16: to the end)
        bool wrong_phase;
        reinsertion how;
    };
    const search_settings s;
    const spoiled_case cases[] = {{5, 12, false, s.every.put_back},
                                  {9, 0, false, s.every.put_back},
                                  {0, 16, false, s.every.put_back},
                                  {7, 13, true, s.far.put_back},
                                  {10, 3, true, s.loose.put_back}};
    const known_family k = simulate(16, 75.0, 200, 3);
    for (const spoiled_case& c : cases) {
        std::vector<int> order;
        for (int m = 0; m <= 16; ++m) {
            if (m == c.before) order.push_back(c.marker);
            if (m < 16 && m != c.marker) order.push_back(m);
        }
        working_map map = fitted_map(k, order, s);
        const int at = static_cast<int>(std::find(order.begin(), order.end(), c.marker) - order.begin());
        if (c.wrong_phase) {
            // the allele on the next homologue round
            homologue_codes& h = map.phase[0][at];
            std::rotate(h.begin(), h.begin() + 3, h.end());
            fit_multipoint(model_input(map), map.fit);
        }
        std::vector<char> out(order.size(), 0);
        out[at] = 1;
        EXPECT_EQ(reinsert_markers(map, out, c.how, s), 1) << c.marker;
        EXPECT_EQ(map.order, true_order(16)) << c.marker;
        EXPECT_TRUE(true_phases(k, map)) << c.marker;
    }
}

TEST(MapMoves, RenumberedTailIsRenumberedBack) {
    // 20 markers over 100 cM with the true order; from marker 12 on, P1's homologues 1 and 2 and
    // P2's 3 and 4 exchanged: every marker after the cut seems to have changed homologues there,
    // and the one renumbering at that cut that undoes it is the only clear gain
    const search_settings s;
    const known_family k = simulate(20, 100.0, 200, 7);
    working_map map = fitted_map(k, true_order(20), s);
    for (int j = 12; j < 20; ++j) {
        std::swap(map.phase[0][j][0], map.phase[0][j][1]);
        std::swap(map.phase[1][j][2], map.phase[1][j][3]);
    }
    fit_multipoint(model_input(map), map.fit);
    renumber_tails(map, s);
    EXPECT_EQ(map.order, true_order(20));
    EXPECT_TRUE(true_phases(k, map));
}

TEST(MapMoves, LooseEnds) {
    // intervals in cM (one per interval of the map); the widths: a piece is cut off by an interval
    // wider than 40 cM and 10 medians, an end by one wider than 30 cM and 10 medians, and an end
    // holds at most 3 markers (or 2% of the map)
    struct gap_case {
        const char* what;
        std::vector<double> cm;
        std::vector<int> loose;
    };
    const std::vector<double> even(9, 2.0);
    auto with = [&](std::vector<std::pair<int, double>> wide) {
        std::vector<double> cm = even;
        for (auto [k, w] : wide) cm[static_cast<std::size_t>(k)] = w;
        return cm;
    };
    const gap_case cases[] = {
        {"no gap", even, {}},
        {"first marker cut off", with({{0, 35.0}}), {0}},
        {"both ends", with({{0, 35.0}, {8, 35.0}}), {0, 9}},
        {"three at the end", with({{6, 35.0}}), {7, 8, 9}},
        {"four at the end are a piece of the map", with({{5, 35.0}}), {}},
        {"narrower than 30 cM", with({{0, 29.0}}), {}},
        {"wide but within ten medians", std::vector<double>{35.0, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0}, {}},
        {"unbridged: the smaller piece", with({{3, 45.0}}), {0, 1, 2, 3}},
        {"unbridged: of two pieces alike the first stays", with({{4, 45.0}}), {5, 6, 7, 8, 9}},
        {"unbridged and then a loose end", with({{2, 45.0}, {8, 35.0}}), {0, 1, 2, 9}},
        {"too short to judge", std::vector<double>{50.0, 2.0, 2.0, 2.0}, {}},
    };
    const search_settings s;
    for (const gap_case& c : cases) {
        working_map map;
        map.fit.r.push_back(0.0);
        for (double w : c.cm) map.fit.r.push_back(haldane_recombination(w));
        EXPECT_EQ(loose_ends(map, s), c.loose) << c.what;
    }
}


TEST(MapMoves, PairLikelihoodDrop) {
    // n = L / g(r0) fully informative meioses, g(r) = log10 2 + r log10 r + (1 - r) log10 (1 - r);
    // the drop at r is n (r0 log10 (r0 / r) + (1 - r0) log10 ((1 - r0) / (1 - r))), by hand:
    // r0 0.1, LOD 16: g = 0.159848, n = 100.095, at r 0.25: n x 0.031470 = 3.1499
    EXPECT_NEAR(pair_likelihood_drop(0.1, 16.0, 0.25), 3.1499, 1e-4);
    // r0 0.03, LOD 36: g = 0.242534, n = 148.43, at r 0.165: n x 0.040926 = 6.0747
    EXPECT_NEAR(pair_likelihood_drop(0.03, 36.0, 0.165), 6.0747, 1e-4);
    // a map that puts the markers closer than their pair does not count against it
    EXPECT_EQ(pair_likelihood_drop(0.2, 5.0, 0.1), 0.0);
}

TEST(MapMoves, EndMarkerHeldFarOutIsWeaklyAttached) {
    // 24 markers over 120 cM (about 5 cM apart) in their true order: every end marker sits where
    // its pairs put it. An end interval made 60 cM wider than fitted, as a marker that fits
    // nowhere well can end up, is wide (above 5 medians, some 25 cM), and the marker beyond it
    // lies far beyond what its pairs with its best-linked markers allow: it alone is weakly
    // attached. Made 15 cM wider, the interval is not wide, and the marker is not judged.
    struct end_case {
        int interval;   // r[interval] made wider
        double extra_cm;
        std::vector<int> weak;
    };
    const end_case cases[] = {{23, 60.0, {23}}, {1, 60.0, {0}}, {23, 15.0, {}}, {1, 15.0, {}}};
    const search_settings s;
    const known_family k = simulate(24, 120.0, 200, 5);
    const pair_table table = build_pair_table(pair_model_markers(k.data, true_order(24)));
    const working_map fitted = fitted_map(k, true_order(24), s);
    EXPECT_TRUE(weakly_attached_ends(fitted.fit, table, true_order(24), s.weak_end).empty());
    for (const end_case& c : cases) {
        working_map map = fitted;
        map.fit.r[c.interval] = haldane_recombination(haldane_cm(fitted.fit.r[c.interval]) + c.extra_cm);
        EXPECT_EQ(weakly_attached_ends(map.fit, table, true_order(24), s.weak_end), c.weak) << c.interval << " " << c.extra_cm;
    }
}


}  // namespace
