// The analysis of marker pairs in blocks: the pairs of one first marker are fitted together
// with the shared pair fit, then each pair's records are written in order.
#include "pair_analysis.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "free_form.h"
#include "plain_text.h"
#include "record_layout.h"

namespace {

void write_pair_heading(out_file* full, const kept_markers& m, int i, int j) {
    // The heading has a separator, the two names, column titles, then each marker's eight genotype
    // codes and segregation probability.
    static const record_layout names = parse_layout("A, 3X, A");
    static const record_layout columns = parse_layout("A4, 38X, A4, 2X, A4, 2X, A6");
    static const record_layout marker = parse_layout("A30, 2X, 4I1, 2X, 4I1, 2X, F8.5");
    write_free(full, "-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+");
    write_free(full);
    write_record(full, names, {m.name[i], m.name[j]});
    write_free(full);
    write_record(full, columns, {"Name", "P1", "P2", "Prob."});
    // Marker i is written first and then marker j.
    for (int k : {i, j}) {
        const parental_genotype& g = m.genotype[k];
        write_record(full, marker,
                     {m.name[k], g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7], m.segregation_probability[k]});
    }
    write_free(full);
}

// Observed classes in order of first appearance among the individuals scored at both markers.
void write_observed_counts(out_file* full, const kept_markers& m, int i, int j, const observed_table& t) {
    static const record_layout line = parse_layout("1X, I2, 2X, I2, 2X, I3");
    write_free(full, "Observed counts");
    const std::size_t n = static_cast<std::size_t>(m.individual_count);
    const std::uint8_t* ci = &m.cell[static_cast<std::size_t>(i) * n];
    const std::uint8_t* cj = &m.cell[static_cast<std::size_t>(j) * n];
    // A 5 by 5 table has 25 cells, which fit in 32 bits. Each class is printed once, at the first
    // individual that has it; scores 2 and 3 give cell 13.
    std::uint32_t shown = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (ci[k] == missing_cell || cj[k] == missing_cell) continue;
        const int cell = 5 * ci[k] + cj[k];
        if (shown & (1u << cell)) continue;
        shown |= 1u << cell;
        write_record(full, line, {static_cast<int>(ci[k]), static_cast<int>(cj[k]), t.count[cell]});
    }
}

// The same sentence goes to the report and, with full output, to the full file, so both carry the
// failure.
void write_no_phase(const thread_files& files, bool full, const kept_markers& m, int i, int j, std::string_view why) {
    static const record_layout line = parse_layout("1X, A");
    std::string text = "No phase could be estimated for ";
    // Names are padded, so trailing blanks are trimmed before they go into the sentence.
    text += trim_trailing_blanks(m.name[i]);
    text += " and ";
    text += trim_trailing_blanks(m.name[j]);
    text += ": ";
    text += why;
    write_record(files.report, line, {text});
    if (full) write_record(files.full, line, {text});
}

// Entries 0 to 3 of each parent's phase belong to marker i and entries 4 to 7 to marker j. Each
// line shows parent 1's codes and then parent 2's.
void write_phase(out_file* out, const kept_markers& m, int i, int j, int number, const pair_configuration& cfg) {
    static const record_layout heading = parse_layout("1X, A, I4");
    static const record_layout codes = parse_layout("A, 1X, 4I1, 2X, 4I1");
    const parent_phase& a = cfg.p1;
    const parent_phase& b = cfg.p2;
    write_free(out);
    write_record(out, heading, {"The most likely phase with r < 0.5: configuration ", number});
    write_record(out, codes, {m.name[i], a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]});
    write_record(out, codes, {m.name[j], a[4], a[5], a[6], a[7], b[4], b[5], b[6], b[7]});
    write_free(out);
}

// Records and result of one fitted pair.
void write_pair(const pair_context& context, int i, const pair_fit& w, const thread_files& files, pair_result& result) {
    const kept_markers& m = *context.markers;
    const bool full = context.full_output;
    // The result is reset first, so every early return leaves analysed at 0 and all values zero.
    result = pair_result{};
    if (full) {
        write_pair_heading(files.full, m, i, w.j);
        write_observed_counts(files.full, m, i, w.j, w.observed);
    }
    // With no individual scored at both markers there is nothing to fit, so only the message is
    // written.
    if (w.observed.n == 0) {
        write_no_phase(files, full, m, i, w.j, "no individual is scored at both loci");
        return;
    }

    const int* order = w.order;
    if (full) {
        static const record_layout heading = parse_layout("1X, A");
        static const record_layout row = parse_layout("10X, I3, 2X, F5.3, 3F8.2, F7.2");
        write_free(files.full, "Summary of configurations");
        write_record(files.full, heading, {"Configuration MLE      L1      L0      LOD   Chi^2"});
        // Only the first `compatible` entries of order are listed, in that order. Configuration
        // numbers are order[p] + 1, counted from 1.
        for (int p = 0; p < w.compatible; ++p) {
            const recombination_fit& f = w.fit[order[p]];
            write_record(files.full, row, {order[p] + 1, f.mle, f.l1, f.l0, f.lod, f.chi});
        }
    }

    const phase_choice& choice = w.choice;
    // A negative choice means no phase. The reason depends on whether any configuration could give
    // the observed classes at all.
    if (choice.chosen < 0) {
        write_no_phase(files, full, m, i, w.j,
                       w.compatible == 0 ? "no configuration can give the observed classes"
                                         : "every configuration has r above 0.5");
        return;
    }
    // choice.chosen is a place in order, so k indexes fit and config directly, and the printed
    // number is k + 1.
    const int k = order[choice.chosen];
    const pair_configuration& cfg = w.set->items[w.config[k]];
    write_phase(files.report, m, i, w.j, k + 1, cfg);
    if (full) write_phase(files.full, m, i, w.j, k + 1, cfg);

    result.best_r = w.fit[k].mle;
    result.best_lod = w.fit[k].lod;
    // Without a runner-up the margin is 0 and second_r is no_second_r.
    if (choice.runner_up >= 0) {
        const recombination_fit& second = w.fit[order[choice.runner_up]];
        result.lod_margin = w.fit[k].lod - second.lod;
        result.second_r = second.mle;
    } else {
        result.lod_margin = 0.0;
        result.second_r = no_second_r;
    }
    // The packing follows pair_result: parent 1 then parent 2 at marker i, then the same at marker
    // j. For example, phase[4..7] comes from cfg.p2[0..3].
    for (int h = 0; h < 4; ++h) {
        result.phase[h] = static_cast<std::uint8_t>(cfg.p1[h]);
        result.phase[4 + h] = static_cast<std::uint8_t>(cfg.p2[h]);
        result.phase[8 + h] = static_cast<std::uint8_t>(cfg.p1[4 + h]);
        result.phase[12 + h] = static_cast<std::uint8_t>(cfg.p2[4 + h]);
    }
    // This is reached only after a phase has been chosen.
    result.analysed = 1;
}

// Pairs (i, j) for j in [j_first, j_end): fitted together, then written in order of j.
void analyse_block(const pair_context& context, int i, int j_first, int j_end, const thread_files& files,
                   pair_result* results, pair_fit_scratch& s) {
    // The whole block is fitted before anything is written. Pair j is then read from s.pairs[j -
    // j_first], so records still come out in order of j.
    fit_pair_block(*context.markers, *context.catalogue, i, j_first, j_end, context.full_output, s);
    for (int j = j_first; j < j_end; ++j)
        write_pair(context, i, s.pairs[static_cast<std::size_t>(j - j_first)], files, results[j - j_first]);
}

}  // namespace

void analyse_pairs_of_marker(const pair_context& context, int i, const thread_files& files, pair_result* results,
                             pair_fit_scratch& scratch) {
    // The first marker is prepared once, and its scratch serves every block of that marker.
    start_first_marker(*context.markers, i, scratch);
    const int count = context.markers->count;
    // Blocks hold at most block_pairs pairs. The last block ends at count. Results are offset by j
    // - i - 1, so pair (i, i+1) lands in results[0].
    for (int j = i + 1; j < count; j += block_pairs)
        analyse_block(context, i, j, std::min(count, j + block_pairs), files, results + (j - i - 1), scratch);
}

pair_result analyse_marker_pair(const pair_context& context, int i, int j, const thread_files& files) {
    // A single pair gets its own scratch and is run as a block of one.
    pair_fit_scratch scratch;
    start_first_marker(*context.markers, i, scratch);
    pair_result result;
    analyse_block(context, i, j, j + 1, files, &result, scratch);
    return result;
}
