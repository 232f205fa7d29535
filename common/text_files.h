// Connected files ("units"): opening, buffered writing, whole-file reading, closing.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// An output file (or the console). Records are appended to `pending` and written out in
// large blocks; file records end in CR LF, console records in LF.
struct out_file {
    int unit = 0;
    std::string path;          // the name as opened
    std::string final_path;    // staged files: the name it takes once complete (else empty)
    int fd = -1;
    bool console = false;      // console: LF line ends, flushed after every record
    std::string pending;       // bytes not yet written
    int watched = -1;          // place on the list of files an interruption removes
};

// An input file read whole into memory, or the console read line by line.
struct in_file {
    int unit = 0;
    std::string path;
    bool console = false;
    std::string data;          // whole file (files); the current line (console)
    std::size_t pos = 0;       // next unread byte of data
    long line_number = 0;      // number of the line last returned by read_line (1 = first)
    bool at_end = false;       // console: standard input is closed
};

// Stem with trailing blanks removed, followed by the suffix. Never cut.
std::string file_name(std::string_view stem, std::string_view suffix);

// Opens an existing file for reading (stop 29 if missing, 9/30/43/39 on other failures).
in_file* open_input(int unit, const std::string& name);
// Creates or replaces a file for writing (stop 9/30/43 on failure).
out_file* open_output(int unit, const std::string& name);

// A staged output: written under a temporary name beside `name` and renamed to `name` only
// when it is closed at the normal end; a stop removes it, so a failed run never leaves a file
// that looks finished.
out_file* open_output_staged(int unit, const std::string& name);

// The console: standard output (unit 6) and standard input (unit 5).
out_file* console_output();
in_file* console_input();

// Next line of an input file without its line end (CR LF or LF). Returns false at the end.
bool read_line(in_file* in, std::string_view& line);

// Appends the line end of the file (CR LF, or LF on the console) and writes out the
// buffer when it is large (always, on the console). Write failure: stop 38.
void end_record(out_file* out);
// Writes out everything pending (stop 38 on failure).
void flush_output(out_file* out);
// Writes out the pending bytes once they fill a block (records already carry their line ends).
void flush_if_large(out_file* out);
// Completes and closes one file and forgets it.
void close_output(out_file* out);
void close_input(in_file* in);
// Completes and closes every connected file; called at the end of a run (also registered to
// run at exit) and by every stop.
void close_all();
// The stop's version: writes out what every file holds and closes it, ignoring failures.
void close_all_after_stop();
// Writes text to standard output in one piece (whole console records from several threads
// never interleave).
void write_console(std::string_view text);
