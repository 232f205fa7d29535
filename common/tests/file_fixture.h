// Test support for the file readers and writers: input files written from a string, output
// files read back whole.
#pragma once
#include <string>
#include "run_program.h"
#include "text_files.h"

// Writes text into a file of a fresh temporary folder and opens it for reading as unit 3.
inline in_file* open_text(const std::string& text, const std::string& name = "input.txt") {
    const std::string path = make_temp_dir("common_files") + "/" + name;
    write_file(path, text);
    return open_input(3, path);
}

// A fresh output file as unit 7, and the path it was written to.
struct output_fixture {
    std::string path;
    out_file* out;
};
inline output_fixture open_text_output(const std::string& name = "output.txt") {
    const std::string path = make_temp_dir("common_files") + "/" + name;
    return {path, open_output(7, path)};
}
// Closes the output and returns what it holds.
inline std::string finish_output(output_fixture& f) {
    close_output(f.out);
    return read_file(f.path);
}
