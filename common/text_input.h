// Item and field conversions shared by the free-form and fixed-layout readers, and the
// "where" part of their stop messages.
#pragma once
#include <string>
#include <string_view>
#include "text_files.h"

// A free-form integer item: optional sign and digits only, within [low, high].
bool parse_list_integer(std::string_view item, long long low, long long high, long long& value);
// A free-form real item: optional sign, digits with an optional point, optional exponent
// (E, D or Q, optional sign, digits). Correctly rounded.
bool parse_list_real(std::string_view item, double& value);

// A fixed-layout integer field: blanks ignored wherever they stand, all blank = 0.
bool parse_field_integer(std::string_view field, int& value);
// A fixed-layout real field: blanks ignored, all blank = 0; without a decimal point the
// last `decimals` digits are the fraction; an exponent (letter and/or sign) is accepted.
bool parse_field_real(std::string_view field, int decimals, double& value);

// Stop-message details: where the file ended, and the line and item that could not be read.
std::string end_of_file_detail(const in_file* in);
std::string item_detail(const in_file* in, std::string_view item);
// Stops with 24 (end of file) for the input, with the detail above.
[[noreturn]] void stop_at_end_of_file(const in_file* in);
