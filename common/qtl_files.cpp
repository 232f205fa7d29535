// Readers and writers of the QTL side's files: trait file (.qua), map file (.map),
// mapped-genotype file (.maploc) and QTL model input file (.qmm).
#include "qtl_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "free_form.h"
#include "header_counts.h"
#include "individual_names.h"
#include "record_layout.h"
#include "stop.h"
#include "text_input.h"

namespace {

// A text value at its declared length: cut, or padded with blanks.
std::string at_length(const std::string& s, std::size_t length) {
    std::string v = s.substr(0, length);
    v.resize(length, ' ');
    return v;
}

// "<count>(<group>)" after the fixed head of a layout, or nothing when the count is 0.
std::string with_repeat(const std::string& head, int count, const char* group) {
    if (count <= 0) return head;
    return head + ", " + std::to_string(count) + "(" + group + ")";
}

}  // namespace

// ---- trait file ----

trait_data read_trait_file(in_file* in, int name_length, int individual_count) {
    trait_data t;
    read_free(in, t.trait_count);
    const long long nt = t.trait_count, ni = individual_count;
    // The names take one read (when there are any), each individual's group another.
    const double names_read = nt > 0 ? 1.0 : 0.0;
    check_header_counts(
        in, header_promise{.counts = {nt, ni},
                           .free_reads = names_read + static_cast<double>(ni),
                           .free_items = static_cast<double>(nt) + static_cast<double>(ni) * (1.0 + nt),
                           .smallest_read = nt > 0 ? static_cast<double>(nt) : 1.0,
                           .array_bytes = static_cast<double>(nt) * (sizeof(std::string) + name_length + 1) +
                                          static_cast<double>(ni) * (sizeof(int) + nt * sizeof(double)),
                           .meaning = std::to_string(nt) + " traits for " + std::to_string(ni) + " individuals"});
    allocate_or_stop([&] {
        t.trait_name.assign(nt, std::string(name_length, ' '));
        t.identifier.assign(ni, 0);
        t.values.assign(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nt), 0.0);
    });
    t.individual_count = individual_count;

    free_reader names = read_begin(in);
    for (auto& name : t.trait_name) read_text(names, name, name_length);
    read_end(names);
    // The k-th group belongs to the k-th individual of the marker file; its identifier is
    // kept but not matched.
    for (long long k = 0; k < ni; ++k) {
        free_reader r = read_begin(in);
        read_int(r, t.identifier[k]);
        for (long long j = 0; j < nt; ++j) read_real(r, t.values[k * nt + j]);
        read_end(r);
    }
    return t;
}

// ---- map file ----

std::vector<map_marker> read_map_file(in_file* in) {
    static const record_layout layout = parse_layout("A20, 7X, F6.2, 2X, 4I1, 1X, 4I1");
    int n = 0;
    read_free(in, n);
    check_header_counts(in, header_promise{.counts = {n},
                                           .fixed_records = static_cast<double>(n),
                                           .array_bytes = static_cast<double>(n) * (sizeof(map_marker) + 21),
                                           .meaning = std::to_string(n) + " map markers"});
    std::vector<map_marker> markers;
    allocate_or_stop([&] { markers.assign(n, map_marker{std::string(20, ' '), 0.0, {}}); });
    for (map_marker& m : markers) {
        auto& p = m.phase;
        read_record(in, layout,
                    {field_target(&m.name, 20), &m.position, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6], &p[7]});
    }
    return markers;
}

// ---- mapped-genotype file ----

void write_mapped_genotype_header(out_file* out, int individual_count, int marker_count) {
    static const record_layout layout = parse_layout("I5, 2X, I5");
    write_record(out, layout, {individual_count, marker_count});
}

record_layout mapped_genotype_layout(int individual_count) {
    return parse_layout(with_repeat("A30, F6.2, 2X, 4I1, 2X, 4I1", individual_count, "1X, I1"));
}

void write_mapped_genotype_marker(out_file* out, const record_layout& layout, const std::string& name,
                                  double position, const std::array<int, 8>& phase, const int* scores,
                                  int individual_count) {
    const std::string name30 = at_length(name, 30);
    std::vector<field> values;
    values.reserve(10 + static_cast<std::size_t>(individual_count > 0 ? individual_count : 0));
    values.emplace_back(name30);
    values.emplace_back(position);
    for (int c : phase) values.emplace_back(c);
    for (int i = 0; i < individual_count; ++i) values.emplace_back(scores[i]);
    write_record(out, layout, std::span<const field>(values));
}

void write_mapped_genotype_marker(out_file* out, const std::string& name, double position,
                                  const std::array<int, 8>& phase, const int* scores, int individual_count) {
    write_mapped_genotype_marker(out, mapped_genotype_layout(individual_count), name, position, phase, scores,
                                 individual_count);
}

mapped_genotypes read_mapped_genotype_file(in_file* in) {
    mapped_genotypes g;
    read_free(in, g.individual_count, g.marker_count);
    const long long ni = g.individual_count, nm = g.marker_count;
    // Short lines read as blanks, so only the line count bounds the header; memory covers the
    // score matrix. A record's columns are counted in an int, which bounds the individuals.
    const double matrix_bytes =
        static_cast<double>(nm) * (static_cast<double>(ni) * sizeof(int) + sizeof(std::string) + 21 +
                                   sizeof(double) + sizeof(std::array<int, 8>));
    const bool record_fits = nm == 0 || ni < std::numeric_limits<int>::max() / 2;
    check_header_counts(in, header_promise{.counts = {ni, nm},
                                           .fixed_records = static_cast<double>(nm),
                                           .array_bytes = record_fits ? matrix_bytes : HUGE_VAL,
                                           .meaning = std::to_string(nm) + " markers of " + std::to_string(ni) +
                                                      " scores"});
    allocate_or_stop([&] {
        g.marker_name.assign(nm, std::string(20, ' '));
        g.position.assign(nm, 0.0);
        g.phase.assign(nm, std::array<int, 8>{});
        g.scores.assign(static_cast<std::size_t>(ni) * static_cast<std::size_t>(nm), 0);
    });
    if (nm == 0) return g;

    // Each record: the head A20, 10X, F6.2, 2X, 4I1, 2X, 4I1 by its layout, then ni times
    // (1X, I1), read straight from the line so that no layout grows with the family: the
    // dosage of individual k stands in column 50 + 2k (k from 0), a blank reads as 0.
    static const record_layout head = parse_layout("A20, 10X, F6.2, 2X, 4I1, 2X, 4I1");
    constexpr std::size_t first_dosage_column = 49;
    std::string name(20, ' ');
    double position = 0.0;
    std::array<int, 8> phase{};
    for (long long m = 0; m < nm; ++m) {
        name.assign(20, ' ');
        position = 0.0;
        phase.fill(0);
        const std::size_t line_start = in->pos;
        read_record(in, head,
                    {field_target(&name, 20), &position, &phase[0], &phase[1], &phase[2], &phase[3], &phase[4],
                     &phase[5], &phase[6], &phase[7]});
        std::string_view line(in->data.data() + line_start, in->pos - line_start);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
        int* scores = g.scores.data() + m * ni;
        for (long long k = 0; k < ni; ++k) {
            const std::size_t column = first_dosage_column + 2 * static_cast<std::size_t>(k);
            if (column >= line.size()) break;  // the rest of a short line reads as blanks
            int value = 0;
            if (!parse_field_integer(line.substr(column, 1), value))
                stop_io(stop_conversion_error, in->unit, in->path, item_detail(in, line.substr(column, 1)));
            scores[k] = value;
        }
        g.marker_name[m] = name;
        g.position[m] = position;
        g.phase[m] = phase;
    }
    return g;
}

// ---- QTL model input file ----

void write_model_input_file(out_file* out, const model_input& m) {
    static const record_layout count_layout = parse_layout("I");
    const int nt = m.trait_count;
    const record_layout header = parse_layout(with_repeat("A12, 2X", nt, "A20, 2X"));
    const record_layout genotype = parse_layout(with_repeat("4I3, 2X", nt, "F22.4"));

    write_record(out, count_layout, {nt});

    std::vector<std::string> names;
    names.reserve(nt > 0 ? nt : 0);
    for (int t = 0; t < nt; ++t) names.push_back(at_length(m.trait_name[t], 20));
    std::vector<field> values;
    values.reserve(4 + static_cast<std::size_t>(nt > 0 ? nt : 0));
    values.emplace_back("C1 C2 C3 C4 ");
    for (const std::string& name : names) values.emplace_back(name);
    write_record(out, header, std::span<const field>(values));

    for (int g = 0; g < 36; ++g) {
        values.clear();
        for (int h : m.homologues[g]) values.emplace_back(h);
        for (int t = 0; t < nt; ++t) values.emplace_back(m.means[static_cast<std::size_t>(g) * nt + t]);
        write_record(out, genotype, std::span<const field>(values));
    }
}

model_input read_model_input_file(in_file* in) {
    model_input m;
    read_free(in, m.trait_count);
    const long long nt = m.trait_count;
    // The labels and names take one read, each of the 36 genotypes another of the same size.
    const double read_items = 4.0 + static_cast<double>(nt);
    check_header_counts(
        in, header_promise{.counts = {nt},
                           .free_reads = 37,
                           .free_items = 37 * read_items,
                           .smallest_read = read_items,
                           .array_bytes = static_cast<double>(nt) * (sizeof(std::string) + 21 + 36 * sizeof(double)),
                           .meaning = std::to_string(nt) + " traits"});
    allocate_or_stop([&] {
        m.trait_name.assign(nt, std::string(20, ' '));
        m.means.assign(static_cast<std::size_t>(nt) * 36, 0.0);
    });

    // The four column labels C1 to C4 come before the names; they are read and not kept.
    std::string label(2, ' ');
    free_reader header = read_begin(in);
    for (int c = 0; c < 4; ++c) read_text(header, label, 2);
    for (auto& name : m.trait_name) read_text(header, name, 20);
    read_end(header);

    for (int g = 0; g < 36; ++g) {
        free_reader r = read_begin(in);
        for (int& h : m.homologues[g]) read_int(r, h);
        for (long long t = 0; t < nt; ++t) read_real(r, m.means[g * nt + t]);
        read_end(r);
    }
    return m;
}

int count_remaining_trait_groups(const in_file* traits, int trait_count) {
    // Each group starts on a new line and takes items (separated by blanks, tabs or commas)
    // until it holds the identifier and its values; the rest of its last line is skipped.
    const std::string_view data(traits->data);
    std::size_t pos = traits->pos;
    int groups = 0, items = 0;
    while (pos < data.size()) {
        std::size_t eol = data.find('\n', pos);
        if (eol == std::string_view::npos) eol = data.size();
        std::string_view line = data.substr(pos, eol - pos);
        pos = eol + 1;
        std::size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == ' ' || c == '\t' || c == ',' || c == '\r') { ++i; continue; }
            if (c == '/') { items = trait_count + 1; break; }
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != '\r') ++i;
            if (++items == trait_count + 1) break;
        }
        if (items == trait_count + 1) {
            ++groups;
            items = 0;
        }
    }
    return groups;
}

void note_extra_trait_groups(const in_file* traits, int trait_count, int groups_read, out_file* report) {
    int extra = count_remaining_trait_groups(traits, trait_count);
    if (extra == 0) return;
    char text[160];
    std::snprintf(text, sizeof text, "The trait file holds %d individuals; only the first %d are read",
                  groups_read + extra, groups_read);
    write_free(console_output(), std::string_view(text));
    if (report != nullptr) write_free(report, std::string_view(text));
}

void note_names_disagreement(const std::string& marker_path, const std::string& trait_path, out_file* report) {
    const std::string differ = names_disagreement(trait_path, marker_path);
    if (differ.empty()) return;
    const std::string text = "The trait file's individuals are not the marker file's: " + differ;
    write_free(console_output(), std::string_view(text));
    if (report != nullptr) write_free(report, std::string_view(text));
}
