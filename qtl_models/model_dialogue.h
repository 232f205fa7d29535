// Console questions of the model programs that are asked again until the answer is in range.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Lists the traits on the console, one free-form record each: number and name.
void list_traits(const std::vector<std::string>& names);

// ask_integer(prompt, width) until the answer lies in first..last; each answer outside gets the
// one-line message "<what> must be from <first> to <last>" first.
int ask_integer_in_range(std::string_view prompt, int width, std::string_view what, int first, int last);
