// Opening an input file through htslib (plain, gzip or BGZF, or standard input), telling a VCF
// or BCF from a table by the content, and reading it line by line with damage detected.
#pragma once
#include <string>

#include <htslib/hts.h>

enum class input_kind { vcf_text, bcf, table };

struct text_input {
    htsFile* file = nullptr;
    std::string name;            // for messages: the file name, or "standard input"
    input_kind kind = input_kind::table;
    long line_number = 0;        // number of the line (BCF: record) last read, 1 = first
    kstring_t buffer{0, 0, nullptr};
};

// Opens a genotype or trait file. Stops (with `what` naming the file's role in the message)
// when it does not exist, is empty, is not text, VCF or BCF, or is a BGZF file without its end.
text_input open_text_input(const std::string& path, const std::string& what);

// The next line without its line end (LF or CR LF). False at the end of the file; a read or
// decompression failure stops the run (a truncated or damaged compressed file).
bool read_input_line(text_input& in, std::string& line);

// After the last record of a BCF file: stops when the file ended early or is damaged.
void check_input_end(const text_input& in);

void close_text_input(text_input& in);

// "line N", or "record N" in a BCF file, for messages.
std::string input_place(const text_input& in, long number);

// "dosage_import: <message>" on standard error, every staged output removed, exit status 1.
[[noreturn]] void stop_import(const std::string& message);
