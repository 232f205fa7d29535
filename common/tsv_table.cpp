// Tab-separated table rows: fields joined by tabs, reals at a fixed number of decimals.
#include "tsv_table.h"

#include <cmath>
#include <cstdio>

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
    if (!std::isfinite(value)) {
        tsv_add(row, std::string_view("NA"));
        return;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    // "-0.00" reads as a sign that is not there
    std::string_view text = buffer;
    bool zero = true;
    for (const char c : text)
        if (c >= '1' && c <= '9') zero = false;
    if (zero && text.front() == '-') text.remove_prefix(1);
    tsv_add(row, text);
}

void tsv_write(out_file* out, tsv_row& row) {
    out->pending += row.text;
    end_record(out);
    row.text.clear();
    row.fields = 0;
}
