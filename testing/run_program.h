// Test support: run a built program with scripted console answers in a folder of its own.
#pragma once
#include <string>
#include <vector>

struct run_result {
    int exit_code = -1;     // exit status when the program exited normally
    int signal = 0;         // the signal that ended it, 0 if none
    bool timed_out = false;
    std::string out;        // standard output
    std::string err;        // standard error
};

// Runs SUITE_BIN_DIR/<program> in workdir with console_input on standard input.
// env: extra "NAME=value" entries (e.g. "OMP_NUM_THREADS=2").
run_result run_program(const std::string& bin_dir, const std::string& program, const std::string& workdir,
                       const std::string& console_input, const std::vector<std::string>& env = {},
                       int timeout_seconds = 120);

// The same with command-line arguments (argv[1], argv[2], ...) after the program name.
run_result run_program_with_arguments(const std::string& bin_dir, const std::string& program, const std::string& workdir,
                                      const std::vector<std::string>& arguments, const std::string& console_input = "",
                                      const std::vector<std::string>& env = {}, int timeout_seconds = 120);

// The two halves of the above, for a test that acts on the running program (a signal): start
// returns its process id at once; wait collects the result (killing it after timeout_seconds).
int start_program(const std::string& bin_dir, const std::string& program, const std::string& workdir,
                  const std::vector<std::string>& arguments, const std::string& console_input = "",
                  const std::vector<std::string>& env = {});
run_result wait_for_program(int pid, const std::string& workdir, int timeout_seconds = 120);

// A new empty folder under the system's temporary folder, removed with everything in it when the
// test process ends (unless SUITE_KEEP_TEST_FILES is set).
std::string make_temp_dir(const std::string& tag);
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
bool file_exists(const std::string& path);
// Copies a fixture file into a folder (keeping its name, or as new_name).
void copy_file(const std::string& from, const std::string& to);
// Lines of a file with CR LF ends turned into "\n" (fails the test if any line lacks its CR).
std::string crlf_to_lf(const std::string& text);
