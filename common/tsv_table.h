// Tab-separated tables for scripts: one header line, then rows of fields joined by tabs.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "text_files.h"

// A row being built; fields are appended in column order.
struct tsv_row {
    std::string text;
    int fields = 0;
};

void tsv_add(tsv_row& row, std::string_view text);
void tsv_add(tsv_row& row, const char* text);
void tsv_add(tsv_row& row, const std::string& text);
void tsv_add(tsv_row& row, long long value);
void tsv_add(tsv_row& row, int value);
// A real with `decimals` digits after the point; a value that is not finite is written "NA",
// so no NaN or infinity ever reaches a table.
void tsv_add(tsv_row& row, double value, int decimals);

// Writes the row as one record (CR LF in files) and empties it for the next row.
void tsv_write(out_file* out, tsv_row& row);

// The fields of one row as read back: the text between tabs, as many fields as tabs plus one
// (an empty line is one empty field).
std::vector<std::string_view> tsv_fields(std::string_view line);
