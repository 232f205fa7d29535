// Tab-separated table rows: fields joined by tabs, reals at a fixed number of decimals.
#include "tsv_table.h"

#include "plain_text.h"

void tsv_add(tsv_row& row, std::string_view text) {
    if (row.fields++ > 0) row.text += '\t';
    // a tab or line end inside a field would shift every later column
    for (const char c : text) row.text += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}

void tsv_add(tsv_row& row, const char* text) { tsv_add(row, std::string_view(text)); }
void tsv_add(tsv_row& row, const std::string& text) { tsv_add(row, std::string_view(text)); }
void tsv_add(tsv_row& row, long long value) { tsv_add(row, std::string_view(std::to_string(value))); }
void tsv_add(tsv_row& row, int value) { tsv_add(row, static_cast<long long>(value)); }

void tsv_add(tsv_row& row, double value, int decimals) {
    const std::string text = fixed_text(value, decimals, "NA");
    // "-0.00" reads as a sign that is not there
    bool zero = true;
    for (const char c : text)
        if (c >= '1' && c <= '9') zero = false;
    tsv_add(row, std::string_view(text).substr(zero && text.front() == '-' ? 1 : 0));
}

void tsv_write(out_file* out, tsv_row& row) {
    out->pending += row.text;
    end_record(out);
    row.text.clear();
    row.fields = 0;
}

std::vector<std::string_view> tsv_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}
