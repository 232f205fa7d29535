// Console questions: the prompt as a free-form record, the answer read from one line.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// The answer's first `length` characters, blank-padded to `length`.
std::string ask_text(std::string_view prompt, int length);
// A file stem: as ask_text, except that a name typed with one of `extensions` (the files the
// stem is asked for) is taken without it, and a name longer than `length` is said to be cut;
// both are said on the console.
std::string ask_stem(std::string_view prompt, int length, std::initializer_list<std::string_view> extensions);
// The answer read by the fixed layout Iw (blanks ignored, empty = 0, stop 64 on a bad character).
int ask_integer(std::string_view prompt, int width);
// ask_integer until the answer lies in first..last; each answer outside gets the one-line
// message "<what> must be from <first> to <last>" first.
int ask_integer_in_range(std::string_view prompt, int width, std::string_view what, int first, int last);
// y/Y gives true, n/N false; anything else writes "Incorrect input!" and asks again.
bool ask_yes_no(std::string_view prompt);
// A one-line free-form message on the console.
void say(std::string_view text);
