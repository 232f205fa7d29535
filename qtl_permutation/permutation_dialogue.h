// Console questions asked again until the answer is in range.
#pragma once
#include <string_view>

// ask_integer(prompt, width) until the answer lies in first..last; each answer outside gets the
// one-line message "<what> must be from <first> to <last>" first.
int ask_integer_in_range(std::string_view prompt, int width, std::string_view what, int first, int last);
