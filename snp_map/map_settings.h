// Every number a map is made with, each default beside what it tunes: the screening of markers
// and individuals, the group sizes worth mapping, and each move of the local search.
#pragma once

// How a set of markers taken out of a map is put back into it (see reinsert_markers).
struct reinsertion {
    double min_gain = 0.5;      // log10 units a slot must beat the marker's own slot by
    int refit_steps = 0;        // E-steps fitting the map without them first (0: not fitted again)
    int fit_steps = 10;         // E-steps fitting the new map
    int window = 0;             // slots either side of its own a marker may try (0: every slot)
    bool every_phase = false;   // each marker tried in every phase of both parents, not only its own
};

// The local search: which candidates each move tries and when it keeps a change.
struct search_settings {
    // Fits that only judge a move stop once the likelihood rises by less than this (log10 units)
    // per cycle of steps; the maps kept are fitted to the end, and the printed distances come from
    // a fit of their own.
    double move_fit_gain = 0.01;
    // Seed fractions of a map laid down anew come from positions, clamped to this range.
    double min_seed_r = 0.002, max_seed_r = 0.3;
    // cM a seed position puts where the map has no interval to read: at a joint of a moved
    // stretch, at a reversed end's joint, between an end marker and a marker put beyond it.
    double joint_cm = 1.0;
    // The likelihood of a marker put into a slot shares the interval it splits equally; beyond an
    // end it lies end_cm away, and unlinked_cm away is taken as no linkage at all.
    double end_cm = 1.0;
    double unlinked_cm = 1000.0;
    // Markers taken out of a map go back only into a map of at least this many.
    int min_rest_markers = 4;
    // Markers are at one place when the interval between them holds fewer crossovers than this,
    // expected in the whole family: they share their pattern of scores, and moves take them out
    // and put them back together (see runs_at_one_place).
    double one_place_crossovers = 0.5;

    // Wide intervals where each move looks: wider than both floor_cm and medians x the median.
    struct wide_interval {
        double floor_cm;
        double medians;
    };

    // Exchanges of neighbours and phase changes, the map fitted again after each round.
    struct polish_settings {
        int rounds = 5;
        double min_swap_gain = 0.3;     // log10 units an exchange must gain
        int phase_rounds = 3;           // the first rounds also switch phases ...
        double min_phase_gain = 1.0;    // ... that another phase beats by this much
        int fit_steps = 30;
    } polish;

    // Renumbered homologues from the widest intervals on.
    struct renumber_settings {
        int rounds = 6;
        int max_cuts = 8;
        wide_interval wide{2.0, 3.0};
        double min_gain = 3.0;          // a cut's best renumbering must gain this much
        double min_fit_gain = 1.0;      // and the fitted map this much, to be kept
        int fit_steps = 30;
        int min_markers = 4;            // a shorter map is not searched
    } renumber;

    // Markers far from both neighbours taken out and put back at their best.
    struct far_settings {
        wide_interval wide{1.5, 3.0};    // far: wider than this on both sides (medians of the
                                         // intervals between runs of markers at one place)
        int min_markers = 6;            // a shorter map is not searched
        int min_left = 4;               // markers that must stay in the map
        reinsertion put_back{-1e300, 30, 60, 0, true};   // to the best slot, however it compares
    } far;

    // Markers on either side of the widest intervals offered every slot in every phase.
    struct loose_settings {
        wide_interval wide{3.0, 4.0};
        int min_markers = 8;
        int share = 10;                 // at most one marker in share is taken out
        reinsertion put_back{1.0, 0, 30, 0, true};
    } loose;

    // Each end of the map reversed where it lies, at the widest intervals.
    struct unfold_settings {
        int folds = 2;                  // widest intervals tried
        int min_end = 3;                // an end reversed holds at least this many markers
        wide_interval wide{3.0, 4.0};
        double min_fit_gain = 1.0;
        int fit_steps = 30;
        int min_markers = 12;
    } unfold;

    // Stretches between the widest intervals moved, as they are and reversed.
    struct block_settings {
        int rounds = 4;
        int max_cuts = 5;
        wide_interval wide{3.0, 4.0};
        int share = 4;                  // a stretch holds at most one marker in share of the map
        double min_gain = 1.0;
        int fit_steps = 30;
        int min_markers = 8;
    } blocks;

    // Every marker taken out and put back: by turns every batches-th marker at once, and every
    // batches-th run of markers at one place. A round is quiet when it moves at most one marker in
    // share or gains less than min_round_gain (log10 units); two quiet rounds in a row end them.
    struct every_marker_settings {
        int batches = 3;
        int rounds = 6;
        int share = 100;
        double min_round_gain = 1.0;
        reinsertion put_back{0.5, 0, 10, 0, false};
    } every;

    // Markers that no linkage ties to the bulk of the map (see loose_ends): pieces cut off by
    // intervals wider than `unbridged`, then at most max(few, markers / share) at either end cut
    // off by an interval wider than `loose`.
    struct end_settings {
        wide_interval unbridged{40.0, 10.0};
        wide_interval loose{30.0, 10.0};
        int few = 3, share = 50;
        int min_markers = 6;
    } ends;

    // End markers held farther out than their pairs allow (see weakly_attached_ends): the
    // markers beyond a wide interval among the max(few, markers / share) intervals at either end
    // are judged by their pairs with the `partners` best-linked markers (LOD at least min_lod) of
    // the rest; when the median of those pairs' log10 likelihoods at the map's distance lies more
    // than max_drop below their estimate, the marker is weakly attached.
    struct weak_end_settings {
        int few = 3, share = 50;
        wide_interval wide{5.0, 5.0};
        int partners = 3;
        double min_lod = 3.0;
        double max_drop = 2.0;
        int min_markers = 12;
    } weak_end;

    // Weakly linked markers placed in a finished map.
    struct weak_settings {
        int fit_steps = 60;
    } weak;
};

// The map of one group: screening, sizes, attempts and the search.
struct map_settings {
    int min_group_markers = 5;         // smallest group that is mapped: the default of --min-markers
    int min_markers_left = 3;          // fewer markers left to order after screening, pairing or
                                       // trimming: the group is given up as too small
    double min_segregation_p = 1e-4;   // below: distorted segregation
    double max_marker_error = 0.15;    // above: the marker fits badly
    double min_phase_lod = 0.5;        // below: phase undecided

    // Individuals whose scores the map leaves out: error rate above max_individual_error and
    // error_medians x the family's median, or crossovers above switch_medians x the median and
    // extra_switches more than it.
    double max_individual_error = 0.04;
    double error_medians = 5.0;
    double switch_medians = 3.0;
    double extra_switches = 8.0;
    int rejudge_steps = 5;             // E-steps judging the individuals left out again at the end
    double min_rejudged_error = 1e-5, max_rejudged_error = 0.5;

    // A marker set aside is placed in a map only when its best slot and phase there is this many
    // log10 units more likely than no linkage (the best of a few thousand slots and phases comes
    // out near 3 for a marker of another chromosome).
    double min_placement_lod = 6.0;
    int rows_at_once = 4096;           // candidate phases judged at a time for the linkage to a map

    // The two attempts: the first only has to bring the order near enough for the second to phase
    // it soundly, so its first fit stops earlier; the second searches in cycles while a cycle
    // gains at least min_cycle_gain.
    int first_fit_steps = 60, second_fit_steps = 100;
    int cycles = 2;
    double min_cycle_gain = 5.0;
    // With both_orders (--both-orders) the second attempt also orders the kept markers afresh,
    // when that order holds at least min_fresh_share of them, searches it the same way and keeps
    // it when it is more likely by min_fresh_gain on the markers both maps hold.
    bool both_orders = false;
    double min_fresh_share = 0.9;
    double min_fresh_gain = 1.0;
    int masked_fit_steps = 30;         // the map refitted without the badly scored individuals
    int rejoined_fit_steps = 60;       // the map refitted with the individuals that came back

    // The fit behind the printed distances stops once two cycles of steps in a row raise the
    // likelihood by less than printed_fit_gain: the map's length has then settled to within about
    // 0.5% (well inside its standard error with a few hundred individuals), and the steps left
    // mostly move the individuals' error rates a little.
    int printed_fit_steps = 200;
    double printed_fit_gain = 0.02;
    // With double reduction the fit stops at a gain of reduced_fit_gain: its steps cost about four
    // times as much, and after the length has settled (to within 1% on the real family's
    // groups) they move the chances of paired and double-reduced gametes a little.
    double reduced_fit_gain = 0.1;
    // With double_reduction (--double-reduction) the printed fit lets gametes be double reduced
    // (see multipoint_fit::double_reduction), and the individuals left out are judged again
    // under that model at these rates.
    bool double_reduction = false;
    double judged_pairing_change = 0.005, judged_paired_start = 0.05, judged_reduced_start = 0.01;

    search_settings search;
};
