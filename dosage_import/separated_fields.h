// Fields of one line of a comma- or tab-separated table.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The separator of a table, chosen from its header line: a tab when the line holds one,
// else a comma; 0 when it holds neither (not a table).
char table_separator(std::string_view header);

// Splits a line at the separator. A field enclosed in double quotes may hold the separator,
// a doubled quote standing for one; blanks around a field are removed.
std::vector<std::string> split_fields(std::string_view line, char separator);

// True for the texts that mean a missing value in a table: empty or NA.
bool missing_text(std::string_view field);
