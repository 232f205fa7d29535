// Every row of the two tables of exact expected records: fixed layouts and free-form records.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "free_form.h"
#include "record_layout.h"
#include "tsv_table.h"

namespace {

// One value of a table cell. kind says which of i, r and s holds it, and the other two keep their
// defaults.
struct table_value {
    enum { integer, real, text } kind;
    long long i = 0;
    double r = 0.0;
    std::string s;
};

// "1; 0x1.8p+0; 'ab  '" -> values; text in apostrophes with '' standing for one.
std::vector<table_value> parse_values(const std::string& cell) {
    std::vector<table_value> values;
    std::size_t at = 0;
    while (at < cell.size()) {
        table_value v;
        // A value counts as an integer unless it opens with an apostrophe or its token carries a
        // real's marks.
        v.kind = table_value::integer;
        if (cell[at] == '\'') {
            v.kind = table_value::text;
            ++at;
            for (;;) {
                // An apostrophe that never closes is an error in the table, not a value.
                if (at >= cell.size()) throw std::runtime_error("unclosed text in " + cell);
                if (cell[at] == '\'') {
                    // Two apostrophes inside text stand for one, so 'it''s' reads as it's.
                    if (at + 1 < cell.size() && cell[at + 1] == '\'') {
                        v.s += '\'';
                        at += 2;
                        continue;
                    }
                    // A lone apostrophe closes the text. The "; " that may follow is skipped at
                    // the end of the loop.
                    ++at;
                    break;
                }
                v.s += cell[at++];
            }
        } else {
            // A number runs to the next "; " or to the end of the cell.
            std::size_t end = cell.find("; ", at);
            if (end == std::string::npos) end = cell.size();
            const std::string token = cell.substr(at, end - at);
            at = end;
            // A point, an x or a p marks a real. This covers hexfloats such as 0x1.8p+0, which
            // strtod reads exactly, so test values keep every bit.
            if (token.find_first_of(".xXpP") != std::string::npos) {
                v.kind = table_value::real;
                v.r = std::strtod(token.c_str(), nullptr);
            } else {
                v.i = std::stoll(token);
            }
        }
        values.push_back(v);
        // Skips the separator after either kind of value. For "1; 2" the loop reads 1, steps over
        // "; ", then reads 2.
        if (cell.compare(at, 2, "; ") == 0) at += 2;
    }
    return values;
}

// A JSON array of strings.
std::vector<std::string> parse_json_strings(const std::string& text) {
    std::vector<std::string> out;
    // Anything before the first [ is ignored.
    std::size_t at = text.find('[');
    if (at == std::string::npos) throw std::runtime_error("not an array: " + text);
    ++at;
    for (;;) {
        while (at < text.size() && (text[at] == ' ' || text[at] == ',')) ++at;
        if (at >= text.size()) throw std::runtime_error("unclosed array: " + text);
        if (text[at] == ']') break;
        if (text[at] != '"') throw std::runtime_error("string expected: " + text);
        ++at;
        std::string s;
        while (text[at] != '"') {
            char c = text[at++];
            if (c == '\\') {
                const char e = text[at++];
                // \n, \t and \r become their control characters. Any other escaped character, such
                // as a quote or a backslash, stands for itself.
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'u': c = static_cast<char>(std::stoi(text.substr(at, 4), nullptr, 16)); at += 4; break;
                default: c = e;
                }
            }
            s += c;
        }
        // Steps past the closing quote.
        ++at;
        out.push_back(s);
    }
    return out;
}

// Ends every line, the last one too, in CR LF, the form format_record writes. "a" and "b" give a,
// CR LF, b, CR LF, and an empty list gives an empty string.
std::string joined_records(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) s += line + "\r\n";
    return s;
}

// Rows of a table: the tab-separated cells of every line that is not a comment or the header.
std::vector<std::vector<std::string>> table_rows(const std::string& file) {
    // Binary mode keeps a CR at each line end, so it is taken off by hand just below.
    std::ifstream in(std::string(FIXTURE_DIR) + "/" + file, std::ios::binary);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines, lines opening with #, and the header, which starts with id and a tab, are
        // not rows.
        if (line.empty() || line[0] == '#' || line.rfind("id\t", 0) == 0) continue;
        std::vector<std::string> cells;
        for (std::string_view cell : tsv_fields(line)) cells.emplace_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

TEST(TextGolden, EveryLayoutRowIsWrittenExactly) {
    const auto rows = table_rows("records_layouts.tsv");
    // The exact row count catches a missing or cut table before any comparison.
    ASSERT_EQ(rows.size(), 802u);
    int failures = 0;
    for (const auto& row : rows) {
        // Columns are: 0 the id, 1 the layout, 2 the values as shown in messages, 3 the values to
        // parse, 4 the expected records as a JSON array.
        const std::vector<table_value> values = parse_values(row.at(3));
        std::vector<field> fields;
        for (const table_value& v : values) {
            // Text goes in as a view of v.s. values outlives fields and the format_record call, so
            // the view stays valid while it is used.
            if (v.kind == table_value::integer) fields.emplace_back(v.i);
            else if (v.kind == table_value::real) fields.emplace_back(v.r);
            else fields.emplace_back(std::string_view(v.s));
        }
        const record_layout layout = parse_layout(row.at(1));
        std::string got;
        format_record(got, layout, fields);
        const std::string want = joined_records(parse_json_strings(row.at(4)));
        // Every mismatch is counted, but only the first 40 add a failure message.
        if (got != want && ++failures <= 40)
            ADD_FAILURE() << "row " << row[0] << " layout " << row[1] << " values " << row[2] << "\n want: " << want
                          << " got:  " << got;
    }
    EXPECT_EQ(failures, 0);
}

TEST(TextGolden, EveryFreeFormRowIsWrittenExactly) {
    const auto rows = table_rows("records_freeform.tsv");
    // Column 1 names the items for messages, 2 holds the values and 3 the expected records.
    ASSERT_EQ(rows.size(), 64u);
    int failures = 0;
    for (const auto& row : rows) {
        const std::vector<table_value> values = parse_values(row.at(2));
        // The free writer builds its records in w.text instead of a file.
        free_writer w = free_begin_text();
        for (const table_value& v : values) {
            if (v.kind == table_value::integer) free_int(w, v.i);
            else if (v.kind == table_value::real) free_real(w, v.r);
            else free_text(w, v.s);
        }
        // free_end closes the last record, so w.text ends in the CR LF that the expected text has.
        free_end(w);
        const std::string want = joined_records(parse_json_strings(row.at(3)));
        if (w.text != want && ++failures <= 40)
            ADD_FAILURE() << "row " << row[0] << " items " << row[1] << "\n want: " << want << " got:  " << w.text;
    }
    EXPECT_EQ(failures, 0);
}

}  // namespace
