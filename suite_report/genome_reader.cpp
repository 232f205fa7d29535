// Reads qtl_genome's tab-separated tables: one header line naming the columns, then rows of
// fields. Columns are found by name, so that columns added at the end are passed over.
#include <limits>

#include "report_inputs.h"
#include "tsv_table.h"

namespace {

// The rows of a table and where its wanted columns stand.
struct named_table {
    std::vector<std::string_view> header;
    std::vector<std::vector<std::string_view>> rows;
    // Rows skip empty lines, so a row's index differs from its line; error messages use this
    // instead.
    std::vector<std::size_t> rows_line;            // line number of each row, from 1
};

bool read_table(std::string_view text, named_table& table, std::string& why) {
    const std::vector<std::string_view> lines = split_lines(text);
    if (lines.empty() || trim_blanks_tabs_cr(lines[0]).empty()) {
        why = "it has no header line";
        return false;
    }
    table.header = tsv_fields(lines[0]);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        if (lines[k].empty()) continue;
        std::vector<std::string_view> fields = tsv_fields(lines[k]);
        if (fields.size() < table.header.size()) {
            why = "line " + std::to_string(k + 1) + " has " + std::to_string(fields.size()) + " fields, the header " +
                  std::to_string(table.header.size());
            return false;
        }
        table.rows.push_back(std::move(fields));
        table.rows_line.push_back(k + 1);
    }
    return true;
}

// The place of each named column, or false naming the first one missing.
bool find_columns(const named_table& table, std::initializer_list<std::string_view> names, std::vector<std::size_t>& at,
                  std::string& why) {
    // One index per name, in the order of names, so at[i] is the column of names[i]; if the header
    // repeats a name, its first column is used.
    at.clear();
    for (const std::string_view name : names) {
        std::size_t k = 0;
        while (k < table.header.size() && table.header[k] != name) ++k;
        if (k == table.header.size()) {
            why = "it has no column " + std::string(name);
            return false;
        }
        at.push_back(k);
    }
    return true;
}

// A number field: "NA" is a number that does not exist (NaN); anything else must be a number.
bool number_field(const named_table& table, std::size_t row, std::size_t column, table_number& number, std::string& why) {
    const std::string_view field = trim_blanks_tabs_cr(table.rows[row][column]);
    // The text is kept as written next to its value, "NA" included.
    number.text = std::string(field);
    if (field == "NA") {
        number.value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (field_number(field, number.value)) return true;
    why = "line " + std::to_string(table.rows_line[row]) + ", column " + std::string(table.header[column]) + ": \"" +
          std::string(field) + "\" is not a number";
    return false;
}

std::string text_field(const named_table& table, std::size_t row, std::size_t column) {
    return std::string(trim_blanks_tabs_cr(table.rows[row][column]));
}

}  // namespace

// Appends to scan, so scan should come in empty. Unlike the other tables, the layout is fixed:
// group in column 0, position in column 1, and each further column one trait, at least one of
// them.
bool parse_genome_scan(std::string_view text, genome_scan& scan, std::string& why) {
    named_table table;
    std::vector<std::size_t> at;
    if (!read_table(text, table, why) || !find_columns(table, {"group", "position_cM"}, at, why)) return false;
    if (at[0] != 0 || at[1] != 1 || table.header.size() < 3) {
        why = "its columns are not group, position_cM and one per trait";
        return false;
    }
    // Trait t is header column 2 + t; each group's lods[t] stays aligned with its positions.
    for (std::size_t k = 2; k < table.header.size(); ++k) scan.traits.emplace_back(table.header[k]);
    const std::size_t traits = scan.traits.size();
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const std::string group = text_field(table, r, 0);
        // A new group starts whenever the name changes; a name seen earlier means its rows are
        // split. For groups A, A, B, A the fourth row fails.
        if (scan.groups.empty() || scan.groups.back().group != group) {
            for (const scan_group& g : scan.groups)
                if (g.group == group) {
                    why = "line " + std::to_string(table.rows_line[r]) + ": the rows of group " + group + " are not together";
                    return false;
                }
            scan.groups.push_back(scan_group{.group = group, .positions = {}, .lods = std::vector<std::vector<double>>(traits)});
        }
        scan_group& g = scan.groups.back();
        table_number number;
        if (!number_field(table, r, 1, number, why)) return false;
        // An "NA" position is stored as NaN.
        g.positions.push_back(number.value);
        for (std::size_t t = 0; t < traits; ++t) {
            if (!number_field(table, r, 2 + t, number, why)) return false;
            g.lods[t].push_back(number.value);
        }
    }
    // A file with only a header holds no group and is rejected.
    if (scan.groups.empty()) {
        why = "it holds no position";
        return false;
    }
    return true;
}

bool parse_genome_thresholds(std::string_view text, std::vector<genome_thresholds>& rows, std::string& why) {
    named_table table;
    std::vector<std::size_t> at;
    if (!read_table(text, table, why) ||
        !find_columns(table, {"trait", "permutations", "seed", "lod_90", "lod_95", "lod_99"}, at, why))
        return false;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        genome_thresholds row;
        row.trait = text_field(table, r, at[0]);
        // The columns may stand anywhere; at[3], at[4] and at[5] hold the 90, 95 and 99 thresholds
        // and fill lods[0] to lods[2] in that order.
        if (!number_field(table, r, at[1], row.permutations, why) || !number_field(table, r, at[2], row.seed, why)) return false;
        for (int k = 0; k < 3; ++k)
            if (!number_field(table, r, at[3 + k], row.lods[k], why)) return false;
        rows.push_back(std::move(row));
    }
    return true;
}

bool parse_genome_peaks(std::string_view text, std::vector<genome_peak>& rows, std::string& why) {
    named_table table;
    std::vector<std::size_t> at;
    if (!read_table(text, table, why) ||
        !find_columns(table, {"trait", "group", "position_cM", "lod", "support_from_cM", "support_to_cM", "variance_pct", "above_95"},
                      at, why))
        return false;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        genome_peak row;
        row.trait = text_field(table, r, at[0]);
        row.group = text_field(table, r, at[1]);
        // Filled in order from columns at[2] to at[6]: position, LOD, support from, support to,
        // variance.
        table_number* numbers[] = {&row.position, &row.lod, &row.support_from, &row.support_to, &row.variance_pct};
        for (int k = 0; k < 5; ++k)
            if (!number_field(table, r, at[2 + k], *numbers[k], why)) return false;
        // True only for the exact trimmed text "yes"; anything else, "NA" or "Yes" included, gives
        // false.
        row.above_95 = text_field(table, r, at[7]) == "yes";
        rows.push_back(std::move(row));
    }
    return true;
}

bool parse_genome_qtls(std::string_view text, std::vector<genome_qtl>& rows, std::string& why) {
    named_table table;
    std::vector<std::size_t> at, effects;
    // The second lookup fills effects with 16 indices, alternating effect and standard error for
    // h1 to h8.
    if (!read_table(text, table, why) ||
        !find_columns(table, {"trait", "qtl", "group", "position_cM", "support_from_cM", "support_to_cM", "lod_drop_one", "variance_pct"},
                      at, why) ||
        !find_columns(table, {"effect_h1", "se_h1", "effect_h2", "se_h2", "effect_h3", "se_h3", "effect_h4", "se_h4", "effect_h5",
                              "se_h5", "effect_h6", "se_h6", "effect_h7", "se_h7", "effect_h8", "se_h8"},
                      effects, why))
        return false;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        genome_qtl row;
        row.trait = text_field(table, r, at[0]);
        row.qtl = text_field(table, r, at[1]);
        row.group = text_field(table, r, at[2]);
        table_number* numbers[] = {&row.position, &row.support_from, &row.support_to, &row.lod_drop_one, &row.variance_pct};
        for (int k = 0; k < 5; ++k)
            if (!number_field(table, r, at[3 + k], *numbers[k], why)) return false;
        // effects[2h] is haplotype h+1's effect column and effects[2h+1] its error column.
        for (int h = 0; h < 8; ++h)
            if (!number_field(table, r, effects[2 * h], row.effects[h], why) ||
                !number_field(table, r, effects[2 * h + 1], row.errors[h], why))
                return false;
        rows.push_back(std::move(row));
    }
    return true;
}

bool parse_model_steps(std::string_view text, std::vector<model_step>& rows, std::string& why) {
    named_table table;
    std::vector<std::size_t> at;
    if (!read_table(text, table, why) ||
        !find_columns(table, {"trait", "step", "action", "group", "position_cM", "qtl_count", "model_lod", "penalised_lod",
                              "variance_pct", "residual_variance"},
                      at, why))
        return false;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        model_step row;
        row.trait = text_field(table, r, at[0]);
        row.step = text_field(table, r, at[1]);
        row.action = text_field(table, r, at[2]);
        row.group = text_field(table, r, at[3]);
        table_number* numbers[] = {&row.position, &row.qtl_count, &row.model_lod, &row.penalised_lod, &row.variance_pct,
                                   &row.residual_variance};
        // Columns at[4] to at[9] fill the six numbers in the order of the array above; step,
        // action and group stay text.
        for (int k = 0; k < 6; ++k)
            if (!number_field(table, r, at[4 + k], *numbers[k], why)) return false;
        rows.push_back(std::move(row));
    }
    return true;
}
