// Reading a dosage table: the columns recognised from the header row, every cell checked.
#include "dosage_table.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "separated_fields.h"

namespace {

// Takes a copy; the cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

// The match is case-insensitive but exact: "POS" and "Chr" match, "position2" does not.
bool annotation_column(const std::string& header) {
    static const char* const names[] = {"sequence", "sequence_position", "seq", "seq_pos", "chrom", "chromosome",
                                        "chr", "genome_pos", "genome_position", "position", "pos", "ref", "alt",
                                        "ref_allele", "alt_allele", "linkage_group", "lg"};
    const std::string h = lower(header);
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return h == n; });
}

// For example, "2.00" gives 2, "2." gives 2, "+3" gives 3, "2.5" stops at the 5 and gives -1, "-1"
// and ".0" have no leading digits and give -1, and "12" gives -1.
int table_dosage(const std::string& cell) {
    if (missing_text(cell)) return missing_call;
    // a whole number, also written with a decimal point and zeros (2.0)
    std::size_t i = cell[0] == '+' ? 1 : 0;
    const std::size_t digits_start = i;
    int value = 0;
    for (; i < cell.size() && std::isdigit(static_cast<unsigned char>(cell[i])); ++i)
        value = std::min(value * 10 + (cell[i] - '0'), 1000);
    if (i == digits_start) return -1;
    if (i < cell.size() && cell[i] == '.')
        for (++i; i < cell.size() && cell[i] == '0'; ++i) {
        }
    if (i != cell.size()) return -1;
    if (value == 5) return missing_call;
    return value <= 4 ? value : -1;
}

imported_markers read_dosage_table(text_input& in, const import_settings& s) {
    imported_markers m;
    m.format = "table";
    std::string line;
    // Leading blank or whitespace-only lines are skipped; a file with none but these stops the
    // run.
    do {
        if (!read_input_line(in, line)) stop_import(in.name + " holds no lines");
    } while (line.find_first_not_of(" \t") == std::string::npos);
    // The separator is chosen from the header line only and then applied to every row.
    const char separator = table_separator(line);
    if (separator == 0)
        stop_import(in.name + " is not a VCF, BCF or comma- or tab-separated table: its first line has no comma or tab");
    const std::vector<std::string> header = split_fields(line, separator);
    // Kept because in.line_number moves on once data rows are read, and header errors found later
    // must still name the header line.
    const long header_line = in.line_number;

    // columns: the marker name first, the parents by name, annotations by name, the rest individuals
    std::vector<std::string> column_names(header.begin() + 1, header.end());
    int p1 = -1, p2 = -1;
    // Column 0 is the marker name and never a parent. Each parent takes its first matching column;
    // because of the else, when P1 and P2 have the same name, P1 takes the first such column and
    // P2 the second.
    for (std::size_t k = 1; k < header.size(); ++k) {
        if (header[k] == s.p1 && p1 < 0) p1 = static_cast<int>(k);
        else if (header[k] == s.p2 && p2 < 0) p2 = static_cast<int>(k);
    }
    if (p1 < 0) stop_missing_parent(in.name, s.p1, column_names, "column");
    if (p2 < 0) stop_missing_parent(in.name, s.p2, column_names, "column");
    // the first data row shows the annotation columns that are not recognised by name
    std::string first_row;
    bool have_row = false;
    while (!have_row && read_input_line(in, first_row))
        have_row = first_row.find_first_not_of(" \t") != std::string::npos;
    const std::vector<std::string> first_fields = have_row ? split_fields(first_row, separator) : std::vector<std::string>{};

    // Annotation columns: every column with a known annotation name, and the columns before the
    // first individual: --annotation-columns of them, or, without it, those whose first value
    // is not a dosage.
    std::vector<bool> annotation(header.size(), false);
    int leading = 0;
    bool leading_run = true;
    // Parent columns do not end the leading run. For example, with header name, chrom, P1, P2,
    // gene, o1 and first row m1, 1, 2, 0, abc, 1: chrom is taken by its name, gene is taken
    // because abc is not a dosage, and o1 ends the run. With no data row, first_fields is empty
    // and no unnamed column is taken.
    for (std::size_t k = 1; k < header.size(); ++k) {
        if (static_cast<int>(k) == p1 || static_cast<int>(k) == p2) continue;
        if (annotation_column(header[k])) {
            annotation[k] = true;
            continue;
        }
        if (!leading_run) continue;
        const bool take = s.annotation_columns >= 0
                              ? leading < s.annotation_columns
                              : k < first_fields.size() && table_dosage(first_fields[k]) < 0;
        if (take) {
            annotation[k] = true;
            // Only leading columns are listed here; columns taken by a known name are not. A
            // column with an empty header is listed by its 1-based number.
            m.skipped_columns.push_back(header[k].empty() ? "column " + std::to_string(k + 1) : header[k]);
            ++leading;
        } else {
            leading_run = false;
        }
    }
    // Can only trigger when --annotation-columns is given, since without it leading never exceeds
    // the negative setting.
    if (s.annotation_columns > leading)
        stop_import(in.name + " has only " + std::to_string(leading) + " columns besides the marker name and the parents"
                    " before its end; --annotation-columns asks for " + std::to_string(s.annotation_columns));

    std::vector<int> offspring_columns;
    for (std::size_t k = 1; k < header.size(); ++k) {
        if (static_cast<int>(k) == p1 || static_cast<int>(k) == p2 || annotation[k]) continue;
        if (header[k].empty())
            stop_import(in.name + " line " + std::to_string(header_line) + ": column " + std::to_string(k + 1) +
                        " has no name");
        // Each new name is compared with every earlier individual column, so a duplicated
        // individual name stops the run even when the columns are far apart.
        for (int earlier : offspring_columns)
            if (header[static_cast<std::size_t>(earlier)] == header[k])
                stop_import(in.name + " line " + std::to_string(header_line) + ": the individual '" + header[k] +
                            "' has two columns");
        offspring_columns.push_back(static_cast<int>(k));
        m.offspring.push_back(header[k]);
    }
    if (offspring_columns.empty()) stop_import(in.name + " has no individual columns besides the parents");

    // One buffer is reused for every row; it is filled in full before keep_marker is called.
    std::vector<signed char> offspring(offspring_columns.size());
    std::string line_read = first_row;
    // The loop starts with the row already read; a continue on a blank row still runs the
    // increment, which reads the next line.
    for (bool more = have_row; more; more = read_input_line(in, line_read)) {
        const std::string& row = line_read;
        if (row.find_first_not_of(" \t") == std::string::npos) continue;
        const std::vector<std::string> fields = split_fields(row, separator);
        const std::string where = in.name + " line " + std::to_string(in.line_number);
        // Every row must have exactly as many fields as the header, so a missing trailing cell
        // stops the run rather than being read as missing.
        if (fields.size() != header.size())
            stop_import(where + " has " + std::to_string(fields.size()) + " fields, the header " +
                        std::to_string(header.size()));
        // Every non-blank row with the right field count is counted as read, before its name and
        // cells are checked.
        ++m.counts.records;
        const std::string& name = fields[0];
        if (name.empty()) stop_import(where + ": the marker name is empty");
        auto dosage_at = [&](int column) {
            const std::string& cell = fields[static_cast<std::size_t>(column)];
            const int d = table_dosage(cell);
            // The message gives the 1-based column and its header, and suggests
            // --annotation-columns because an unrecognised annotation column is the likely cause
            // of a non-dosage cell.
            if (d < 0)
                stop_import(where + ", column " + std::to_string(column + 1) + " ('" + header[static_cast<std::size_t>(column)] +
                            "', marker " + name + "): '" + cell +
                            "' is not a dosage (0 to 4; empty, NA or 5 for a missing one); if the column annotates"
                            " the markers, give --annotation-columns with the number before the first individual");
            return d;
        };
        const int d1 = dosage_at(p1), d2 = dosage_at(p2);
        for (std::size_t k = 0; k < offspring_columns.size(); ++k)
            offspring[k] = static_cast<signed char>(dosage_at(offspring_columns[k]));
        keep_marker(m, s, name, in.line_number, d1, d2, offspring);
    }
    return m;
}
