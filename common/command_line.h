// Command-line options of the suite's programs: one parser for every program, with --help and
// --version answered the same way everywhere.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One option a program accepts: "--name" (a flag) or "--name VALUE" (also "--name=VALUE").
struct known_option {
    const char* name;        // without the leading dashes, e.g. "seed"
    bool takes_value;
};

// The options given, in the order given, and the other arguments (positional ones).
struct command_options {
    std::vector<std::string> names;     // option names as given (without dashes)
    std::vector<std::string> values;    // their values ("" for flags), parallel to names
    std::vector<std::string> positional;
};

// The suite's version (the project version of the build), e.g. "1.1.0".
const char* suite_version();

// Parses argv. --help writes `usage` to standard output and exits 0; --version writes
// "<program> <version>" and exits 0; an option that is not in `known_options`, a missing value or a
// wrong number of positional arguments (outside min_positional..max_positional; -1 = any) gives
// one line on standard error and exit status 2. "--" ends the options.
command_options parse_command_line(int argc, char** argv, std::string_view program, std::span<const known_option> known_options,
                                   std::string_view usage, int min_positional, int max_positional);

// For the dialogue programs, which take no arguments: --help and --version as above, anything
// else exit status 2; with no arguments it returns and the dialogue starts.
void check_dialogue_arguments(int argc, char** argv, std::string_view program, std::string_view usage);

bool has_option(const command_options& options, std::string_view name);
// The value of the last occurrence of an option, or `fallback` when it is not given.
std::string option_text(const command_options& options, std::string_view name, std::string_view fallback);
// A whole number in first..last (else one line on standard error and exit status 2).
long long option_integer(const command_options& options, std::string_view name, long long fallback, long long first,
                         long long last);
// A real number in first..last (else one line on standard error and exit status 2).
double option_real(const command_options& options, std::string_view name, double fallback, double first, double last);

// A usage error: the one line "<program>: <message> (try '<program> --help')" on standard error, exit status 2.
[[noreturn]] void usage_error(std::string_view program, std::string_view message);

// A stem argument: given with one of `extensions` (the files it names, e.g. ".SNPloc") it is taken
// without it, and a line on the console says so.
std::string stem_argument(std::string_view program, const std::string& given,
                          std::initializer_list<std::string_view> extensions);

// The longest stem the dialogue programs read (snp_pairwise reads 15, the others 12 or more).
inline constexpr std::size_t dialogue_stem_length = 12;
// A warning on standard error when a stem this program makes is longer than the dialogue programs
// read; `readers` names the programs that will read it.
void warn_long_stem(std::string_view program, const std::string& stem, std::string_view readers);
