// Per-thread report files: their names and their merge into the main report after the pair loop.
#pragma once
#include <string>
#include <string_view>
#include "text_files.h"

// stem (trailing blanks removed), the thread number t in at least three digits, then the
// suffix: "name001.SNPout". Never cut, so the names of different threads never collide.
std::string thread_file_name(std::string_view stem, int t, std::string_view suffix);

// Appends every line of the file (at most 500 characters of it, trailing blanks removed)
// to report. The file is read in blocks, so a report of any size needs little memory;
// it is left on disk. Unit: the unit number for stop messages.
void append_thread_report(out_file* report, int unit, const std::string& path);
