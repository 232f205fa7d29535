// Free-form records: items written with the suite's spacing and 80-column wrapping,
// and items read with the list rules (separators, commas, slash, r*c, quotes).
#pragma once
#include <string>
#include <string_view>
#include "text_files.h"

// ---- writing ----
struct free_writer {
    out_file* out;
    char line[96];
    int used = 0;          // columns used on the current line
    int last_kind = 0;     // 0 none, 1 number, 2 text
    std::string text;      // finished lines of a console record, or of a record built in memory
    bool crlf = true;      // line end of the lines collected in `text`
};
free_writer free_begin(out_file* out);
// A record built in memory (lines ended by CR LF) instead of written: free_end leaves it in w.text.
free_writer free_begin_text();
void free_text(free_writer& w, std::string_view text);   // at its declared (= given) length
void free_int(free_writer& w, long long value);
void free_real(free_writer& w, double value);
void free_end(free_writer& w);                            // ends the record (an empty line if no items)

namespace free_detail {
inline void put(free_writer& w, std::string_view v) { free_text(w, v); }
inline void put(free_writer& w, const char* v) { free_text(w, v); }
inline void put(free_writer& w, const std::string& v) { free_text(w, v); }
inline void put(free_writer& w, int v) { free_int(w, v); }
inline void put(free_writer& w, long v) { free_int(w, v); }
inline void put(free_writer& w, long long v) { free_int(w, v); }
inline void put(free_writer& w, unsigned v) { free_int(w, v); }
inline void put(free_writer& w, unsigned long v) { free_int(w, static_cast<long long>(v)); }
inline void put(free_writer& w, unsigned long long v) { free_int(w, static_cast<long long>(v)); }
inline void put(free_writer& w, double v) { free_real(w, v); }
}  // namespace free_detail

// One free-form record of the given items: write_free(out, "Locus ", 12, name, 0.5);
template <typename... Items>
void write_free(out_file* out, const Items&... items) {
    free_writer w = free_begin(out);
    (free_detail::put(w, items), ...);
    free_end(w);
}

// The same record in memory, lines ended by CR LF: format_free(dst, "Locus ", 12);
template <typename... Items>
void format_free(std::string& dst, const Items&... items) {
    free_writer w = free_begin_text();
    (free_detail::put(w, items), ...);
    free_end(w);
    dst += w.text;
}

// ---- reading ----
struct free_reader {
    in_file* in;
    std::string_view line;        // rest of the current line
    bool started = false;         // a line of this read has been taken
    bool slash = false;           // a slash ended the read: later values stay unchanged
    int repeat_left = 0;          // copies left of an r*c item
    std::string repeat_item;      // the c of r*c (empty: r null items)
    bool repeat_null = false;
    std::string_view item;        // last item taken (for error messages)
    bool after_comma = true;      // a comma now gives a null item (start of the read, or after a comma)
    std::string quoted;           // a quoted text item with its doubled quotes undone
};
// Starts a read on a new line.
free_reader read_begin(in_file* in);
// Each takes the next item; a null item or a slash leaves the value unchanged.
void read_int(free_reader& r, int& value);
void read_int(free_reader& r, long long& value);
void read_real(free_reader& r, double& value);
void read_text(free_reader& r, std::string& value, int declared_length);
// Ends the read: the rest of the last line used is skipped.
void read_end(free_reader& r);

// A text target with its declared length, for read_free.
struct text_ref {
    std::string* value;
    int length;
};
namespace free_detail {
inline void get(free_reader& r, int& v) { read_int(r, v); }
inline void get(free_reader& r, long long& v) { read_int(r, v); }
inline void get(free_reader& r, double& v) { read_real(r, v); }
inline void get(free_reader& r, text_ref t) { read_text(r, *t.value, t.length); }
}  // namespace free_detail

// One free-form read: read_free(in, count, text_ref{&name, 30}, value);
template <typename... Targets>
void read_free(in_file* in, Targets&&... targets) {
    free_reader r = read_begin(in);
    (free_detail::get(r, targets), ...);
    read_end(r);
}
