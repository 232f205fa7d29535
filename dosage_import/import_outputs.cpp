// Writing the marker files, the list of individuals, the trait file and the import report.
#include "import_outputs.h"

#include <cstdio>

#include "command_line.h"
#include "plain_text.h"
#include "marker_names.h"
#include "tsv_table.h"

namespace {

void line(out_file* out, const std::string& text) {
    out->pending += text;
    end_record(out);
}

// For example, part 3 of whole 40 gives 100.0 * 3 / 40 = 7.5 before formatting; a whole of 0, such
// as no kept markers, prints "-".
std::string percent(long part, long whole) { return whole > 0 ? fixed_text(100.0 * part / whole, 1) + "%" : "-"; }

// "  name, name, name" lines of at most about 80 characters.
void name_list(out_file* out, const std::vector<std::string>& names) {
    // Each item brings its own leading space, so lines start with four spaces. The text.size() > 3
    // tests never emit an empty line, and an item longer than 80 characters still gets a line of
    // its own.
    std::string text = "   ";
    for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string item = " " + names[k] + (k + 1 < names.size() ? "," : "");
        if (text.size() + item.size() > 80 && text.size() > 3) {
            line(out, text);
            text = "   ";
        }
        text += item;
    }
    if (text.size() > 3) line(out, text);
}

void count_line(out_file* out, const char* what, long count) {
    char text[160];
    // The label is left-aligned in 58 characters and the count right-aligned in 8, so counts line
    // up in one column; snprintf truncates any text past 159 characters.
    std::snprintf(text, sizeof text, "  %-58s %8ld", what, count);
    line(out, text);
}

}  // namespace

std::vector<int> markers_with_known_parents(const imported_markers& m) {
    std::vector<int> which;
    for (int k = 0; k < m.marker_count; ++k)
        if (m.p1[static_cast<std::size_t>(k)] != missing_call && m.p2[static_cast<std::size_t>(k)] != missing_call)
            which.push_back(k);
    return which;
}

// The first line gives the number of individuals and the number of markers written. names is
// indexed by position in which, not by marker index, so it must be built from the same list.
void write_marker_file(out_file* out, const imported_markers& m, const std::vector<int>& which,
                       const std::vector<std::string>& names) {
    const std::size_t n = m.offspring.size();
    line(out, std::to_string(n) + " " + std::to_string(which.size()));
    for (std::size_t k = 0; k < which.size(); ++k) {
        const std::size_t marker = static_cast<std::size_t>(which[k]);
        std::string& text = out->pending;
        text += free_form_name(names[k]);
        text += ' ';
        // Each dosage is written as a single character '0' + value, so every value must be a
        // single digit.
        text += static_cast<char>('0' + m.p1[marker]);
        text += ' ';
        text += static_cast<char>('0' + m.p2[marker]);
        // Dosages are stored marker by marker, with n consecutive values per marker in the order
        // of m.offspring.
        const signed char* d = m.dosages.data() + marker * n;
        for (std::size_t i = 0; i < n; ++i) {
            text += ' ';
            text += static_cast<char>('0' + d[i]);
        }
        end_record(out);
    }
}

void write_individual_list(out_file* out, const imported_markers& m) {
    tsv_row row;
    tsv_add(row, "column");
    tsv_add(row, "sample");
    tsv_write(out, row);
    for (std::size_t i = 0; i < m.offspring.size(); ++i) {
        // Individuals are numbered from 1 in the order of their columns in the marker files.
        tsv_add(row, static_cast<long long>(i + 1));
        tsv_add(row, m.offspring[i]);
        tsv_write(out, row);
    }
}

void write_trait_file(out_file* out, const matched_traits& t) {
    const std::size_t traits = t.names.size();
    line(out, std::to_string(traits));
    std::string names;
    for (const std::string& name : t.names) names += (names.empty() ? "" : " ") + free_form_name(name);
    line(out, names);
    // Values are stored individual by individual, traits values per individual; with no traits, no
    // rows are written and the division by zero is avoided.
    const std::size_t individuals = traits > 0 ? t.values.size() / traits : 0;
    for (std::size_t i = 0; i < individuals; ++i) {
        std::string text = std::to_string(i + 1);
        for (std::size_t k = 0; k < traits; ++k) text += " " + t.values[i * traits + k];
        line(out, text);
    }
}

// Counts run only over kept markers, matching the per-individual missing rates in the report.
std::vector<long> individual_missing_counts(const imported_markers& m) {
    const std::size_t n = m.offspring.size();
    std::vector<long> missing(n, 0);
    for (std::size_t k = 0; k < static_cast<std::size_t>(m.marker_count); ++k)
        for (std::size_t i = 0; i < n; ++i) missing[i] += m.dosages[k * n + i] == missing_call;
    return missing;
}

long parent_missing_count(const std::vector<int>& parent_dosages) {
    long missing = 0;
    for (int d : parent_dosages) missing += d == missing_call;
    return missing;
}

void write_import_report(out_file* out, const imported_markers& m, const import_settings& s, int snp_markers,
                         const matched_traits* traits) {
    const import_counts& c = m.counts;
    // Anything the table reader did not label "table" is treated as VCF or BCF input.
    const bool vcf = m.format != "table";
    line(out, std::string("dosage_import ") + suite_version());
    line(out, "input: " + input_display_name(s.input) + " (" + m.format +
                  (vcf ? (s.dosage_field.empty() ? ", dosage = ALT copies in GT"
                                                 : ", dosage from FORMAT " + s.dosage_field +
                                                       (s.ref_dosage ? " (REF copies, turned into ALT copies)" : ""))
                       : "") +
                  ")");
    line(out, "parents: P1 = " + s.p1 + ", P2 = " + s.p2 + "; individuals: " + std::to_string(m.offspring.size()));
    line(out, "");
    line(out, vcf ? "Sites" : "Rows");
    count_line(out, vcf ? "read" : "read (markers)", c.records);
    if (vcf) {
        count_line(out, "skipped: more than one ALT allele", c.multiallelic);
        count_line(out, "skipped: no ALT allele", c.no_alt);
    }
    const std::string missing_reason =
        "skipped: more than " + fixed_text(100.0 * s.max_missing, 1) + "% of the offspring missing";
    if (s.max_missing_given) count_line(out, missing_reason.c_str(), c.too_many_missing);
    if (!m.skipped_columns.empty()) {
        std::string list;
        for (const std::string& c : m.skipped_columns) list += (list.empty() ? "" : ", ") + c;
        line(out, "  columns taken as marker annotations, not individuals: " + list);
    }
    if (s.max_impossible >= 0.0)
        count_line(out, "skipped: too many scores the parents cannot give (--max-impossible)", c.too_many_impossible);
    count_line(out, "kept: markers in the .loc file", m.marker_count);
    count_line(out, "  of which with both parental dosages known (.SNPloc)", snp_markers);
    count_line(out, "  of which with a parental dosage unknown (9, .loc only)", m.marker_count - snp_markers);
    // This section appears only when a depth limit was set or some calls were set missing for not
    // being whole; the line for not-whole calls needs --dosage-field.
    if (s.min_depth > 0 || c.not_whole > 0) {
        line(out, "");
        line(out, "Calls set missing");
        if (s.min_depth > 0) {
            count_line(out, ("depth (DP) below " + std::to_string(s.min_depth)).c_str(), c.below_depth);
            count_line(out, "no depth (DP) given", c.no_depth);
        }
        if (!s.dosage_field.empty())
            count_line(out, (s.dosage_field + " farther than 0.1 from a whole dosage").c_str(), c.not_whole);
    }

    line(out, "");
    line(out, "Missing rate over the " + std::to_string(m.marker_count) + " kept markers");
    const long markers = m.marker_count;
    line(out, "  P1 " + s.p1 + ": " + percent(parent_missing_count(m.p1), markers));
    line(out, "  P2 " + s.p2 + ": " + percent(parent_missing_count(m.p2), markers));
    const std::vector<long> missing = individual_missing_counts(m);
    line(out, "  column  sample  missing");
    for (std::size_t i = 0; i < missing.size(); ++i)
        line(out, "  " + std::to_string(i + 1) + "  " + m.offspring[i] + "  " + percent(missing[i], markers));

    if (traits != nullptr) {
        line(out, "");
        line(out, "Traits from " + s.traits + ": " + std::to_string(traits->names.size()) + " trait(s), " +
                      std::to_string(traits->individuals_with_row) + " of " + std::to_string(m.offspring.size()) +
                      " individuals with a row");
        if (!traits->without_row.empty()) {
            line(out, "  individuals without a row (-99 for every trait): " + std::to_string(traits->without_row.size()));
            name_list(out, traits->without_row);
        }
        if (!traits->unknown_rows.empty()) {
            line(out, "  rows of samples not in the marker data (not written): " +
                          std::to_string(traits->unknown_rows.size()));
            name_list(out, traits->unknown_rows);
        }
        if (!traits->parent_rows.empty()) {
            line(out, "  rows of the parents (not written): " + std::to_string(traits->parent_rows.size()));
            name_list(out, traits->parent_rows);
        }
    }
}

void write_parent_check(out_file* out, const std::vector<parent_fit>& fits, const import_counts& c,
                        const import_settings& s) {
    long checked = 0, with_impossible = 0, impossible_scores = 0, failing = 0, better = 0;
    std::vector<const parent_fit*> listed;
    for (const parent_fit& f : fits) {
        if (!f.checked) continue;
        ++checked;
        // A negative p marks a marker where no double-reduction rate fits, as the report line
        // below states, so it fails alongside p below segregation_alarm. A marker with no scored
        // offspring never fails.
        const bool fails = f.scored > 0 && (f.p < 0.0 || f.p < segregation_alarm);
        const bool far_better = f.lod_better >= better_pair_lod;
        with_impossible += f.impossible > 0;
        impossible_scores += f.impossible;
        failing += fails;
        better += far_better;
        // The list holds pointers into fits, which must outlive this call and stay unchanged until
        // the table is written.
        if (f.impossible > 0 || fails || far_better) listed.push_back(&f);
    }
    line(out, "");
    line(out, "Parental dosages against the offspring (" + std::to_string(checked) +
                  " markers with both parental dosages known, as read)");
    line(out, "  markers with offspring scores the parents cannot give: " + std::to_string(with_impossible) + " (" +
                  std::to_string(impossible_scores) + " scores)");
    line(out, "  markers failing the segregation test (no double-reduction rate fits, or p < 0.001): " +
                  std::to_string(failing));
    line(out, "  markers whose offspring fit another pair of parental dosages far better (log10 likelihood ratio " +
                  fixed_text(better_pair_lod, 0) + " or more): " + std::to_string(better));
    if (s.fix_parents) line(out, "  --fix-parents: parental dosages replaced by the best pair: " + std::to_string(c.parents_fixed) + " markers");
    if (s.max_impossible >= 0.0) {
        line(out, "  --max-impossible " + fixed_text(s.max_impossible, 3) + ": scores set missing: " +
                      std::to_string(c.impossible_set_missing) + "; markers dropped: " +
                      std::to_string(c.too_many_impossible));
    }
    // The table header is written only when at least one marker has impossible scores, fails, or
    // fits another pair far better.
    if (listed.empty()) return;
    line(out, "  marker  parents  impossible/scored  segregation  p  best pair  log10 ratio");
    for (const parent_fit* f : listed) {
        const bool far_better = f->lod_better >= better_pair_lod;
        // The best pair is shown only when it is far better. A negative p prints as "-", while the
        // log10 ratio is always printed.
        line(out, "  " + f->name + "  " + std::to_string(f->p1) + "x" + std::to_string(f->p2) + "  " +
                      std::to_string(f->impossible) + "/" + std::to_string(f->scored) + "  " + f->status + "  " +
                      (f->p < 0.0 ? std::string("-") : fixed_text(f->p, 4)) + "  " +
                      (far_better ? std::to_string(f->best_p1) + "x" + std::to_string(f->best_p2) : std::string("-")) +
                      "  " + fixed_text(f->lod_better, 1));
    }
}
