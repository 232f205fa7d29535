// Splitting the lines of comma- or tab-separated tables into fields, with quoted fields.
#include "separated_fields.h"

#include "plain_text.h"

// A tab is chosen over a comma, so a header holding both, such as "a,b\tc", is read as
// tab-separated. A 0 result marks a first line that cannot start a table.
char table_separator(std::string_view header) {
    if (header.find('\t') != std::string_view::npos) return '\t';
    if (header.find(',') != std::string_view::npos) return ',';
    return 0;
}

std::vector<std::string> split_fields(std::string_view line, char separator) {
    std::vector<std::string> fields;
    std::size_t pos = 0;
    for (;;) {
        std::size_t end = pos;
        std::string field;
        // a quoted field runs to its closing quote; text after it up to the separator is kept
        const std::size_t first = line.find_first_not_of(' ', pos);
        if (first != std::string_view::npos && first < line.size() && line[first] == '"') {
            std::size_t i = first + 1;
            // The loop stops with i at the closing quote. When the quote is never closed, it stops
            // at line.size(), and the rest of the line becomes the field.
            for (; i < line.size(); ++i) {
                if (line[i] != '"') {
                    field += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    break;
                }
            }
            end = line.find(separator, i);
            if (end == std::string_view::npos) end = line.size();
            // Text between the closing quote and the separator is trimmed and appended, so "a" b
            // gives "ab". With an unclosed quote, i and end both equal line.size(), and nothing is
            // added.
            if (i + 1 < end) field += trim_blanks_tabs(line.substr(i + 1, end - i - 1));
        } else {
            end = line.find(separator, pos);
            if (end == std::string_view::npos) end = line.size();
            field = std::string(trim_blanks_tabs(line.substr(pos, end - pos)));
        }
        fields.push_back(std::move(field));
        // A separator at the very end of the line still starts one more pass, which pushes an
        // empty last field. For example, "x\ty z\t" gives "x", "y z", "".
        if (end >= line.size()) break;
        pos = end + 1;
    }
    return fields;
}

// Only "NA" written in capitals counts, so "na" is not a missing value.
bool missing_text(std::string_view field) { return field.empty() || field == "NA"; }
