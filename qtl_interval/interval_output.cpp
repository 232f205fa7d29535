// Writes the input echoes and the genotype-probability file of qtl_interval.
#include "interval_output.h"

#include "free_form.h"
#include "record_layout.h"

namespace {

// "prefix, k(group), suffix" with the group left out when k is 0.
record_layout layout_with_count(const std::string& prefix, int count, const std::string& group,
                                const std::string& suffix = "") {
    // Builds the layout text and parses it: prefix "A20, F6.2, 2X, 4I1, 2X, 4I1", count 3 and
    // group "1X, I1" give "A20, F6.2, 2X, 4I1, 2X, 4I1, 3(1X, I1)"; an empty prefix, count 5 and
    // group "F8.3" give "5(F8.3)".
    std::string text = prefix;
    // A separator goes only after existing text, so an empty prefix gets no leading comma; a count
    // of 0 or less drops the group.
    if (count > 0) text += (text.empty() ? "" : ", ") + std::to_string(count) + "(" + group + ")";
    if (!suffix.empty()) text += (text.empty() ? "" : ", ") + suffix;
    return parse_layout(text);
}

// Writes one record by the layout, or an empty record when there are no values.
void write_values(out_file* out, const record_layout& layout, const std::vector<field>& values) {
    // With no values, as for a trait file of zero traits, a bare free-form record still takes the
    // row's place, so each row yields one record.
    if (values.empty()) {
        write_free(out);
        return;
    }
    write_record(out, layout, values);
}

}  // namespace

void write_marker_echo(out_file* out, const mapped_genotypes& markers, bool blank_columns) {
    const int ni = markers.individual_count;
    // The record is name, position, P1's four phase codes, P2's four, then one score per
    // individual; blank_columns only inserts 7X after the name.
    const record_layout layout = layout_with_count(
        blank_columns ? "A20, 7X, F6.2, 2X, 4I1, 2X, 4I1" : "A20, F6.2, 2X, 4I1, 2X, 4I1", ni, "1X, I1");
    std::vector<field> values;
    for (int m = 0; m < markers.marker_count; ++m) {
        values.clear();
        values.emplace_back(markers.marker_name[m]);
        values.emplace_back(markers.position[m]);
        for (int h = 0; h < 8; ++h) values.emplace_back(markers.phase[m][h]);
        // Scores are marker-major: marker m's ni scores lie together from m * ni.
        for (int i = 0; i < ni; ++i) values.emplace_back(markers.scores[static_cast<std::size_t>(m) * ni + i]);
        write_record(out, layout, values);
    }
}

void write_trait_echo(out_file* out, const trait_data& traits) {
    const int nt = traits.trait_count;
    const record_layout names = layout_with_count("", nt, "A20, 2X");
    const record_layout values = layout_with_count("", nt, "F8.3");
    std::vector<field> v;
    for (int t = 0; t < nt; ++t) v.emplace_back(traits.trait_name[t]);
    write_values(out, names, v);
    for (int i = 0; i < traits.individual_count; ++i) {
        v.clear();
        for (int t = 0; t < nt; ++t) v.emplace_back(traits.values[static_cast<std::size_t>(i) * nt + t]);
        write_values(out, values, v);
    }
}

void write_marker_genotype_table(out_file* out, int marker_number, const std::array<int, 8>& phase,
                                 const int* dosages) {
    // The layouts are parsed on the first call and shared by every later marker.
    static const record_layout four_letters = parse_layout("4(A2)");
    static const record_layout two_letters = parse_layout("2(A2)");
    static const record_layout genotype_letters = parse_layout("6(4A2, 3X)");
    static const record_layout dosage_row = parse_layout("6(I1, 3X)");
    std::string letter[8];
    for (int h = 0; h < 8; ++h) letter[h] = std::string(1, phase_letter(phase[h]));

    write_free(out, "Locus", marker_number);
    for (int parent = 0; parent < 2; ++parent) {
        // l points at this parent's four letters: entries 0-3 are P1's homologues, 4-7 P2's.
        const std::string* l = letter + 4 * parent;
        write_record(out, four_letters, {l[0], l[1], l[2], l[3]});
        for (const auto& pair : qtl_pair_members) write_record(out, two_letters, {l[pair[0]], l[pair[1]]});
    }
    std::vector<field> v;
    // Row a is P1's gamete pair and column b P2's, so entry b of row a is genotype 6a + b, the
    // order of make_qtl_genotype_tables; each record holds six genotypes of four letters.
    for (const auto& a : qtl_pair_members) {
        v.clear();
        for (const auto& b : qtl_pair_members) {
            v.emplace_back(letter[a[0]]);
            v.emplace_back(letter[a[1]]);
            v.emplace_back(letter[4 + b[0]]);
            v.emplace_back(letter[4 + b[1]]);
        }
        write_record(out, genotype_letters, v);
    }
    for (int row = 0; row < 6; ++row) {
        v.clear();
        // The dosages follow the same order, so row is P1's pair and col P2's.
        for (int col = 0; col < 6; ++col) v.emplace_back(dosages[6 * row + col]);
        write_record(out, dosage_row, v);
    }
}

record_layout compatibility_layout(int marker_count) {
    // Four homologue fields, one I2 per marker, then the count; for three markers the text is
    // "4I4, 6X, 3(I2), 6X, I5".
    return layout_with_count("4I4, 6X", marker_count, "I2", "6X, I5");
}

void write_compatibility_records(out_file* out, const record_layout& layout, const qtl_genotype_tables& tables,
                                 int marker_count, const unsigned char* compatibility) {
    std::vector<field> v;
    for (int g = 0; g < qtl_genotype_count; ++g) {
        v.clear();
        for (int h = 0; h < 4; ++h) v.emplace_back(tables.homologues[g][h]);
        int compatible = 0;
        for (int m = 0; m < marker_count; ++m) {
            // Genotype g at marker m sits at m * 36 + g; the last field counts the markers where c
            // is 1.
            int c = compatibility[m * qtl_genotype_count + g];
            compatible += c;
            v.emplace_back(c);
        }
        v.emplace_back(compatible);
        write_record(out, layout, v);
    }
}

void write_probability_block(out_file* out, int last_position, const double* probabilities) {
    static const record_layout layout = parse_layout("I5, 2X, F8.2, 2X, 36F10.6");
    write_free(out);
    std::vector<field> v;
    // Positions run from 0 through last_position, so last_position + 1 records follow the empty
    // one; the first field numbers them from 1, the second gives the index as a real.
    for (int x = 0; x <= last_position; ++x) {
        v.clear();
        v.emplace_back(x + 1);
        v.emplace_back(static_cast<double>(x));
        for (int g = 0; g < qtl_genotype_count; ++g) v.emplace_back(probabilities[x * qtl_genotype_count + g]);
        write_record(out, layout, v);
    }
}

void write_average_weights(out_file* out, const genotype_grid& grid) {
    static const record_layout layout = parse_layout("36F7.4");
    write_free(out, "Average weight for each genotype");
    const int ni = grid.individual_count;
    std::vector<field> v;
    for (int x = 0; x <= grid.last_position; ++x) {
        // The sums restart at zero for each position; zero individuals give zeros instead of a
        // division by zero.
        double mean[qtl_genotype_count] = {};
        for (int i = 0; i < ni; ++i) {
            const double* p = grid.at(i, x);
            for (int g = 0; g < qtl_genotype_count; ++g) mean[g] += p[g];
        }
        v.clear();
        for (int g = 0; g < qtl_genotype_count; ++g) v.emplace_back(ni > 0 ? mean[g] / ni : 0.0);
        write_record(out, layout, v);
    }
}
