// The analysis of marker pairs in blocks: pairs of one first marker are tabulated and their
// configurations' EMs run together, then each pair is ranked, chosen and written in order.
#include "pair_analysis.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "free_form.h"
#include "phase_choice.h"
#include "record_layout.h"

namespace {

// Pairs whose EMs run together.
constexpr int block_pairs = 32;

std::string_view trimmed(const std::string& s) {
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    return std::string_view(s).substr(0, end);
}

// row6[k] = 6 x the cell of marker i at individual k; cells_j: marker j's cells.
void count_cells(const std::uint8_t* row6, const std::uint8_t* cells_j, int individuals, observed_table& t) {
    // Four partial tables, so that runs of equal classes do not wait on one counter.
    int part[4][36] = {};
    int k = 0;
    for (; k + 4 <= individuals; k += 4) {
        ++part[0][row6[k] + cells_j[k]];
        ++part[1][row6[k + 1] + cells_j[k + 1]];
        ++part[2][row6[k + 2] + cells_j[k + 2]];
        ++part[3][row6[k + 3] + cells_j[k + 3]];
    }
    for (; k < individuals; ++k) ++part[0][row6[k] + cells_j[k]];
    t = observed_table{};
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            const int cell = 6 * x + y;
            const int c = part[0][cell] + part[1][cell] + part[2][cell] + part[3][cell];
            t.count[5 * x + y] = c;
            t.n += c;
            if (c > 0) t.mask |= 1u << (5 * x + y);
        }
}

void fill_row_cells(const kept_markers& markers, int i, std::vector<std::uint8_t>& row6) {
    const std::size_t n = static_cast<std::size_t>(markers.individual_count);
    row6.resize(n);
    const std::uint8_t* cells = &markers.cell[static_cast<std::size_t>(i) * n];
    for (std::size_t k = 0; k < n; ++k) row6[k] = static_cast<std::uint8_t>(6 * cells[k]);
}

// Configurations a and b of one set fit identical data when their classes, as (polynomial,
// observed count) pairs, form the same multiset; their EMs and scores are then the same.
bool same_fit_data(const pair_configuration& a, const pair_configuration& b, const observed_table& t) {
    if (a.shape != b.shape) return false;
    unsigned long long ka[25], kb[25];
    const int n = a.classes.count;
    for (int c = 0; c < n; ++c) {
        const class_polynomial& pa = a.classes.items[c];
        const class_polynomial& pb = b.classes.items[c];
        ka[c] = (static_cast<unsigned long long>(a.polynomial_id[c]) << 32) |
                static_cast<unsigned>(t.count[5 * pa.x + pa.y]);
        kb[c] = (static_cast<unsigned long long>(b.polynomial_id[c]) << 32) |
                static_cast<unsigned>(t.count[5 * pb.x + pb.y]);
    }
    std::sort(ka, ka + n);
    std::sort(kb, kb + n);
    return std::equal(ka, ka + n, kb);
}

// Queues the EM of configuration cfg on the observed classes (in class order).
int queue_em_job(const pair_configuration& cfg, const observed_table& t, pair_scratch& s) {
    em_job job;
    job.first_block = static_cast<int>(s.blocks.size());
    int lane = 4;
    for (std::uint32_t bits = t.mask; bits != 0; bits &= bits - 1) {
        const int cell = __builtin_ctz(bits);
        const int c = cfg.class_of[cell];
        if (lane == 4) {
            s.blocks.push_back(empty_em_block());
            lane = 0;
        }
        set_em_lane(s.blocks.back(), lane++, cfg.coefficient[c], t.count[cell]);
    }
    job.block_count = static_cast<int>(s.blocks.size()) - job.first_block;
    job.inv_4n = 1.0 / (4.0 * t.n);
    s.jobs.push_back(job);
    return static_cast<int>(s.jobs.size()) - 1;
}

// Compatible configurations of a tabulated pair, and the EMs they need.
void prepare_pair(const pair_context& context, int i, pair_work& w, pair_scratch& s) {
    const kept_markers& m = *context.markers;
    w.compatible = 0;
    if (w.observed.n == 0) return;
    w.set = &context.catalogue->sets[dosage_combination(m.p1_dosage[i], m.p2_dosage[i], m.p1_dosage[w.j],
                                                        m.p2_dosage[w.j])];
    const std::vector<pair_configuration>& configs = w.set->items;
    for (int k = 0; k < static_cast<int>(configs.size()); ++k) {
        const pair_configuration& cfg = configs[k];
        if ((w.observed.mask & ~cfg.class_mask) != 0) continue;   // cannot give an observed class
        int job = -1;
        for (int p = 0; p < w.compatible && job < 0; ++p)
            if (same_fit_data(configs[w.config[p]], cfg, w.observed)) job = w.job[p];
        if (job < 0) job = queue_em_job(cfg, w.observed, s);
        w.config[w.compatible] = k;
        w.job[w.compatible] = job;
        ++w.compatible;
    }
}

void write_pair_heading(out_file* full, const kept_markers& m, int i, int j) {
    static const record_layout names = parse_layout("A, 3X, A");
    static const record_layout columns = parse_layout("A4, 38X, A4, 2X, A4, 2X, A6");
    static const record_layout marker = parse_layout("A30, 2X, 4I1, 2X, 4I1, 2X, F8.5");
    write_free(full, "-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+-+");
    write_free(full);
    write_record(full, names, {m.name[i], m.name[j]});
    write_free(full);
    write_record(full, columns, {"Name", "P1", "P2", "Prob."});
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
    std::uint32_t shown = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (ci[k] == missing_cell || cj[k] == missing_cell) continue;
        const int cell = 5 * ci[k] + cj[k];
        if (shown & (1u << cell)) continue;
        shown |= 1u << cell;
        write_record(full, line, {static_cast<int>(ci[k]), static_cast<int>(cj[k]), t.count[cell]});
    }
}

void write_no_phase(const thread_files& files, bool full, const kept_markers& m, int i, int j, std::string_view why) {
    static const record_layout line = parse_layout("1X, A");
    std::string text = "No phase could be estimated for ";
    text += trimmed(m.name[i]);
    text += " and ";
    text += trimmed(m.name[j]);
    text += ": ";
    text += why;
    write_record(files.report, line, {text});
    if (full) write_record(files.full, line, {text});
}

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

// Scores, ranking, choice, records and result of one prepared pair whose EMs have run.
void finish_pair(const pair_context& context, int i, pair_work& w, const pair_scratch& s, const thread_files& files,
                 pair_result& result) {
    const kept_markers& m = *context.markers;
    const bool full = context.full_output;
    result = pair_result{};
    if (full) {
        write_pair_heading(files.full, m, i, w.j);
        write_observed_counts(files.full, m, i, w.j, w.observed);
    }
    if (w.observed.n == 0) {
        write_no_phase(files, full, m, i, w.j, "no individual is scored at both loci");
        return;
    }

    double l1[max_pair_configurations], mle[max_pair_configurations];
    for (int k = 0; k < w.compatible; ++k) {
        int first = 0;
        while (w.job[first] != w.job[k]) ++first;
        if (first < k) {
            w.fit[k] = w.fit[first];
        } else {
            const pair_configuration& cfg = w.set->items[w.config[k]];
            int counts[25];
            for (int c = 0; c < cfg.classes.count; ++c)
                counts[c] = w.observed.count[5 * cfg.classes.items[c].x + cfg.classes.items[c].y];
            recombination_fit& fit = w.fit[k];
            fit.mle = s.jobs[w.job[k]].mle;
            fit.steps = s.jobs[w.job[k]].steps;
            score_fit(fit, w.observed.n, cfg.classes, counts, cfg.null_log, full);
        }
        l1[k] = w.fit[k].l1;
        mle[k] = w.fit[k].mle;
    }

    int order[max_pair_configurations];
    rank_configurations(l1, w.compatible, order);
    if (full) {
        static const record_layout heading = parse_layout("1X, A");
        static const record_layout row = parse_layout("10X, I3, 2X, F5.3, 3F8.2, F7.2");
        write_free(files.full, "Summary of configurations");
        write_record(files.full, heading, {"Configuration MLE      L1      L0      LOD   Chi^2"});
        for (int p = 0; p < w.compatible; ++p) {
            const recombination_fit& f = w.fit[order[p]];
            write_record(files.full, row, {order[p] + 1, f.mle, f.l1, f.l0, f.lod, f.chi});
        }
    }

    const phase_choice choice = choose_phase(order, mle, w.compatible);
    if (choice.chosen < 0) {
        write_no_phase(files, full, m, i, w.j,
                       w.compatible == 0 ? "no configuration can give the observed classes"
                                         : "every configuration has r above 0.5");
        return;
    }
    const int k = order[choice.chosen];
    const pair_configuration& cfg = w.set->items[w.config[k]];
    write_phase(files.report, m, i, w.j, k + 1, cfg);
    if (full) write_phase(files.full, m, i, w.j, k + 1, cfg);

    result.best_r = w.fit[k].mle;
    result.best_lod = w.fit[k].lod;
    if (choice.runner_up >= 0) {
        const recombination_fit& second = w.fit[order[choice.runner_up]];
        result.lod_margin = w.fit[k].lod - second.lod;
        result.second_r = second.mle;
    } else {
        result.lod_margin = 0.0;
        result.second_r = no_second_r;
    }
    for (int h = 0; h < 4; ++h) {
        result.phase[h] = static_cast<std::uint8_t>(cfg.p1[h]);
        result.phase[4 + h] = static_cast<std::uint8_t>(cfg.p2[h]);
        result.phase[8 + h] = static_cast<std::uint8_t>(cfg.p1[4 + h]);
        result.phase[12 + h] = static_cast<std::uint8_t>(cfg.p2[4 + h]);
    }
    result.analysed = 1;
}

// Pairs (i, j) for j in [j_first, j_end).
void analyse_block(const pair_context& context, int i, int j_first, int j_end, const thread_files& files,
                   pair_result* results, pair_scratch& s) {
    const kept_markers& m = *context.markers;
    const std::size_t n = static_cast<std::size_t>(m.individual_count);
    s.jobs.clear();
    s.blocks.clear();
    s.pairs.resize(static_cast<std::size_t>(j_end - j_first));
    for (int j = j_first; j < j_end; ++j) {
        pair_work& w = s.pairs[static_cast<std::size_t>(j - j_first)];
        w.j = j;
        count_cells(s.row_cells.data(), &m.cell[static_cast<std::size_t>(j) * n], m.individual_count, w.observed);
        prepare_pair(context, i, w, s);
    }
    run_em_jobs(s.jobs.data(), static_cast<int>(s.jobs.size()), s.blocks.data());
    for (int j = j_first; j < j_end; ++j)
        finish_pair(context, i, s.pairs[static_cast<std::size_t>(j - j_first)], s, files, results[j - j_first]);
}

}  // namespace

observed_table tabulate_pair(const kept_markers& markers, int i, int j) {
    std::vector<std::uint8_t> row6;
    fill_row_cells(markers, i, row6);
    observed_table t;
    count_cells(row6.data(), &markers.cell[static_cast<std::size_t>(j) * static_cast<std::size_t>(markers.individual_count)],
                markers.individual_count, t);
    return t;
}

void analyse_pairs_of_marker(const pair_context& context, int i, const thread_files& files, pair_result* results,
                             pair_scratch& scratch) {
    fill_row_cells(*context.markers, i, scratch.row_cells);
    const int count = context.markers->count;
    for (int j = i + 1; j < count; j += block_pairs)
        analyse_block(context, i, j, std::min(count, j + block_pairs), files, results + (j - i - 1), scratch);
}

pair_result analyse_marker_pair(const pair_context& context, int i, int j, const thread_files& files) {
    pair_scratch scratch;
    fill_row_cells(*context.markers, i, scratch.row_cells);
    pair_result result;
    analyse_block(context, i, j, j + 1, files, &result, scratch);
    return result;
}
