// Stop messages: one line on standard error, every output file completed, nonzero exit.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

// Message numbers of the stop table.
enum stop_code : int {
    stop_permission_denied = 9,
    stop_end_of_file = 24,
    stop_file_not_found = 29,
    stop_open_failure = 30,
    stop_write_error = 38,
    stop_read_error = 39,
    stop_no_memory = 41,
    stop_bad_file_name = 43,
    stop_syntax_error = 59,
    stop_conversion_error = 64,
};

// The fixed text of a stop message, with "%d" and "%s" still in it.
const char* stop_text(int code);

// Writes "severe (<code>): <text with unit and full path>" and, when detail is not
// empty, " (<detail>)" on the same line (for read errors: line number and item),
// completes and closes every connected output file, and exits with status 1.
[[noreturn]] void stop_io(int code, int unit, const std::string& path, std::string_view detail = {});

// "severe (41): insufficient virtual memory".
[[noreturn]] void stop_out_of_memory();

// A stop with a message of the program's own (one line, written as given).
[[noreturn]] void stop_with_message(std::string_view message);

// The whole message line of stop_io, without its line end.
std::string stop_message(int code, int unit, const std::string& path, std::string_view detail = {});

// Builds with SUITE_STOP_THROWS (fuzzing) throw this instead of exiting; what() is the message line.
struct stop_exception : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The absolute form of a file name, for stop messages (the name itself when it cannot be resolved).
std::string full_path(const std::string& name);
