// Fixed record layouts: parsed once, then used to write and read any number of records.
//
// Notation: codes separated by commas, e.g.  1X, A, 2X, A, 2X, F7.4, 2X, F10.2, A3, 2(2X, 4I1, 4I1)
// Codes: Aw, A, Iw, Iw.m, I, Fw.d, Gw.d, Ew.d, nX, k(...), /, "literal text" (in double quotes,
// a doubled quote standing for one). A repeat count may stand before any code: 4I1, 2(...).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include "text_files.h"

struct layout_code {
    enum kind_t : std::uint8_t { text, integer, real_fixed, real_general, real_exponent,
                                 skip, new_record, literal, group_begin, group_end } kind;
    int width = 0;       // Aw, Iw, Fw.d ...; 0 for A and I without a width
    int digits = 0;      // d of Fw.d, Gw.d, Ew.d; m of Iw.m
    int repeat = 1;      // group_begin: repeat count; skip: column count
    int partner = 0;     // group_begin: index of its group_end, and the reverse
    std::string literal_text;
};

struct record_layout {
    std::vector<layout_code> codes;   // flattened, groups marked by begin/end
    int reuse_from = 0;               // index where the layout restarts when values remain
    int value_codes = 0;              // number of value-consuming codes (groups expanded)
    std::vector<layout_code> flat;    // the codes with every group repeated out (no group marks)
    int flat_reuse = 0;               // index in flat where the layout restarts
};

// Parses a layout; a malformed layout is a programming error (aborts with a message).
record_layout parse_layout(std::string_view notation);

// One value to write.
struct field {
    enum kind_t : std::uint8_t { k_int, k_real, k_text } kind;
    long long i = 0;
    double r = 0.0;
    std::string_view s;
    field(int v) : kind(k_int), i(v) {}
    field(long v) : kind(k_int), i(v) {}
    field(long long v) : kind(k_int), i(v) {}
    field(unsigned v) : kind(k_int), i(v) {}
    field(unsigned long v) : kind(k_int), i(static_cast<long long>(v)) {}
    field(unsigned long long v) : kind(k_int), i(static_cast<long long>(v)) {}
    field(double v) : kind(k_real), r(v) {}
    field(std::string_view v) : kind(k_text), s(v) {}
    field(const char* v) : kind(k_text), s(v) {}
    field(const std::string& v) : kind(k_text), s(v) {}
};

// Writes the values by the layout: one or more records, each ended by end_record.
void write_record(out_file* out, const record_layout& layout, std::span<const field> values);
inline void write_record(out_file* out, const record_layout& layout, std::initializer_list<field> values) {
    write_record(out, layout, std::span<const field>(values.begin(), values.size()));
}
// The same records appended to a string (line ends included, CR LF unless console_style).
void format_record(std::string& dst, const record_layout& layout, std::span<const field> values,
                   bool console_style = false);

// One value to read: a pointer to where it goes.
struct field_target {
    enum kind_t : std::uint8_t { k_int, k_real, k_text } kind;
    int* i = nullptr;
    double* r = nullptr;
    std::string* s = nullptr;
    int length = 0;  // declared length of a text value
    field_target(int* v) : kind(k_int), i(v) {}
    field_target(double* v) : kind(k_real), r(v) {}
    field_target(std::string* v, int declared_length) : kind(k_text), s(v), length(declared_length) {}
};

// Reads one record (more if the layout holds "/") into the targets, starting on a new line.
// Returns false (nothing read) when the file has no more lines and allow_end is true;
// otherwise the end of the file stops the run with message 24.
bool read_record(in_file* in, const record_layout& layout, std::span<const field_target> targets,
                 bool allow_end = false);
inline bool read_record(in_file* in, const record_layout& layout, std::initializer_list<field_target> targets,
                        bool allow_end = false) {
    return read_record(in, layout, std::span<const field_target>(targets.begin(), targets.size()), allow_end);
}
