// Small text helpers of the tables, reports and name fields: a number with a fixed count of
// decimals, and the four ways the suite's files ask for blanks to be cut from a field.
#pragma once
#include <string>
#include <string_view>

// value with `decimals` digits after the point ("%.*f", any length). A value that is not finite
// is written as `non_finite` when one is given (a table's "NA"), else as printf writes it.
std::string fixed_text(double value, int decimals, const char* non_finite = nullptr);

// Blanks (' ') cut from the end only: names in fixed-width fields keep their leading blanks.
std::string_view trim_trailing_blanks(std::string_view text);
// Blanks (' ') cut from both ends.
std::string_view trim_blanks(std::string_view text);
// Blanks and tabs cut from both ends: fields of hand-written or separated text.
std::string_view trim_blanks_tabs(std::string_view text);
// Blanks, tabs and carriage returns cut from both ends: lines of files that may end in CR LF.
std::string_view trim_blanks_tabs_cr(std::string_view text);
