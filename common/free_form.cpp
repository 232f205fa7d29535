// Free-form records: writing items with the suite's spacing and 80-column wrapping, and reading
// items with separators, commas and null items, slash, repeat counts and quoted texts.
#include "free_form.h"

#include <climits>
#include <cstring>

#include "number_format.h"
#include "stop.h"
#include "text_input.h"

namespace {

// put_number and free_text never let `used` pass this, which keeps each line within the
// 96-character buffer.
constexpr int line_limit = 80;

// Ends the current line: into the file's buffer, or into the record's own text.
void emit_line(free_writer& w) {
    // File lines go to the file's pending buffer, always with CR LF; console and in-memory lines
    // gather in w.text, ended as w.crlf says.
    if (w.out != nullptr && !w.out->console) {
        w.out->pending.append(w.line, static_cast<std::size_t>(w.used));
        w.out->pending += "\r\n";
    } else {
        w.text.append(w.line, static_cast<std::size_t>(w.used));
        w.text += w.crlf ? "\r\n" : "\n";
    }
    w.used = 0;
}

void append(free_writer& w, const char* s, int n) {
    std::memcpy(w.line + w.used, s, static_cast<std::size_t>(n));
    w.used += n;
}

void put_number(free_writer& w, const char* field, int width) {
    // A number field is never split: with 70 columns used, a 12-column integer starts a new line.
    if (line_limit - w.used < width) emit_line(w);
    append(w, field, width);
    w.last_kind = 1;
}

}  // namespace

free_writer free_begin(out_file* out) {
    free_writer w;
    w.out = out;
    w.crlf = out == nullptr || !out->console;
    return w;
}

free_writer free_begin_text() {
    free_writer w;
    w.out = nullptr;
    w.crlf = true;
    return w;
}

void free_int(free_writer& w, long long value) {
    char field[12];
    // Integers fill a 12-column field and reals a 24-column one, with no blank added between
    // numbers.
    format_integer(field, 12, 1, value);
    put_number(w, field, 12);
}

void free_real(free_writer& w, double value) {
    char field[24];
    format_free_real(field, value);
    put_number(w, field, 24);
}

void free_text(free_writer& w, std::string_view text) {
    const int room = line_limit - w.used;
    const std::size_t n = text.size();
    // Text after a number gets a blank first: "Locus ", 12, "abc" on an empty line fill columns
    // 1-7 (with a leading blank), 8-19 and 21-23.
    if (w.used > 0 && w.last_kind == 1 && room >= 1) append(w, " ", 1);
    if (w.used > 0 && n > static_cast<std::size_t>(room)) emit_line(w);
    if (w.used == 0) append(w, " ", 1);
    // Text too long for a line is split at column 80, each new line opening with a blank: 100
    // characters from an empty line give 79, then 21.
    while (text.size() > static_cast<std::size_t>(line_limit - w.used)) {
        const int part = line_limit - w.used;
        append(w, text.data(), part);
        text.remove_prefix(static_cast<std::size_t>(part));
        emit_line(w);
        append(w, " ", 1);
    }
    append(w, text.data(), static_cast<int>(text.size()));
    w.last_kind = 2;
}

void free_end(free_writer& w) {
    emit_line(w);
    if (w.out == nullptr) return;
    // A console record is written in one piece once all its lines are built; file lines wait in
    // the pending buffer until flush_if_large sends them.
    if (w.out->console) {
        write_console(w.text);
        w.text.clear();
    } else {
        flush_if_large(w.out);
    }
}

// ---- reading ----

namespace {

enum class item_kind { value, null, slash };

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// An unquoted item ends at a blank, tab, comma or slash, so "12/" gives 12 and then the slash.
bool ends_item(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

[[noreturn]] void syntax_error(const free_reader& r, std::string_view item) {
    stop_io(stop_syntax_error, r.in->unit, r.in->path, item_detail(r.in, item));
}

// After an item: blanks, then at most one comma, belong to its separator.
void take_separator(free_reader& r) {
    while (!r.line.empty() && is_blank(r.line.front())) r.line.remove_prefix(1);
    // One comma at most is taken; after_comma then makes a further comma a null item, so "1,,2"
    // gives 1, a null and 2.
    if (!r.line.empty() && r.line.front() == ',') {
        r.line.remove_prefix(1);
        r.after_comma = true;
    } else {
        r.after_comma = false;
    }
}

// A quoted text starting at the quote; ends at the closing quote or at the line end.
std::string_view take_quoted(free_reader& r) {
    const char quote = r.line.front();
    r.line.remove_prefix(1);
    r.quoted.clear();
    while (!r.line.empty()) {
        const char c = r.line.front();
        r.line.remove_prefix(1);
        if (c == quote) {
            // A doubled quote stands for one: 'it''s' gives it's.
            if (!r.line.empty() && r.line.front() == quote) {
                r.quoted += quote;
                r.line.remove_prefix(1);
                continue;
            }
            break;
        }
        r.quoted += c;
    }
    return r.quoted;
}

std::string_view take_plain(free_reader& r) {
    std::size_t n = 0;
    while (n < r.line.size() && !ends_item(r.line[n])) ++n;
    const std::string_view item = r.line.substr(0, n);
    r.line.remove_prefix(n);
    return item;
}

// The next item of the read: a value (in r.item), a null item, or the slash.
item_kind next_item(free_reader& r) {
    if (r.slash) return item_kind::slash;
    if (r.repeat_left > 0) {
        --r.repeat_left;
        if (r.repeat_null) return item_kind::null;
        r.item = r.repeat_item;
        return item_kind::value;
    }
    for (;;) {
        while (!r.line.empty() && is_blank(r.line.front())) r.line.remove_prefix(1);
        if (r.line.empty()) {
            // the read goes on over as many lines as it needs (blank lines count for nothing)
            if (!read_line(r.in, r.line)) stop_at_end_of_file(r.in);
            // The read takes its first line here, not in read_begin, so `started` tells read_end
            // whether any line was used.
            r.started = true;
            continue;
        }
        // With after_comma false this comma separates an item that ended the line before, e.g. "5"
        // then ",6"; with it true, the comma closes a null item.
        if (r.line.front() == ',') {
            r.line.remove_prefix(1);
            if (r.after_comma) return item_kind::null;
            r.after_comma = true;
            continue;
        }
        break;
    }
    if (r.line.front() == '/') {
        r.slash = true;
        return item_kind::slash;
    }
    // r*c and r*: repeat count
    std::size_t digits = 0;
    while (digits < r.line.size() && r.line[digits] >= '0' && r.line[digits] <= '9') ++digits;
    // "3*7" gives 7 now and twice more, "2*" a null now and once more; "*5" and "3 *7" hold no
    // repeat.
    if (digits > 0 && digits < r.line.size() && r.line[digits] == '*') {
        const std::string_view count_text = r.line.substr(0, digits + 1);
        long long count = 0;
        // The count must be 1..INT_MAX, so "0*5" is a syntax error and count - 1 fits an int.
        if (!parse_list_integer(r.line.substr(0, digits), 1, INT_MAX, count)) syntax_error(r, count_text);
        r.line.remove_prefix(digits + 1);
        if (r.line.empty() || ends_item(r.line.front())) {
            r.repeat_null = true;
            r.repeat_left = static_cast<int>(count - 1);
            take_separator(r);
            return item_kind::null;
        }
        const std::string_view c = (r.line.front() == '\'' || r.line.front() == '"') ? take_quoted(r) : take_plain(r);
        // The value is copied because the text it views may change before its copies are handed
        // out.
        r.repeat_item.assign(c);
        r.repeat_null = false;
        r.repeat_left = static_cast<int>(count - 1);
        r.item = r.repeat_item;
        take_separator(r);
        return item_kind::value;
    }
    r.item = (r.line.front() == '\'' || r.line.front() == '"') ? take_quoted(r) : take_plain(r);
    take_separator(r);
    return item_kind::value;
}

}  // namespace

free_reader read_begin(in_file* in) {
    free_reader r;
    r.in = in;
    return r;
}

void read_int(free_reader& r, long long& value) {
    if (next_item(r) != item_kind::value) return;
    long long v = 0;
    if (!parse_list_integer(r.item, LLONG_MIN, LLONG_MAX, v)) syntax_error(r, r.item);
    value = v;
}

void read_int(free_reader& r, int& value) {
    if (next_item(r) != item_kind::value) return;
    long long v = 0;
    // The range INT_MIN..INT_MAX keeps the cast below exact.
    if (!parse_list_integer(r.item, INT_MIN, INT_MAX, v)) syntax_error(r, r.item);
    value = static_cast<int>(v);
}

void read_real(free_reader& r, double& value) {
    if (next_item(r) != item_kind::value) return;
    if (!parse_list_real(r.item, value)) syntax_error(r, r.item);
}

void read_text(free_reader& r, std::string& value, int declared_length) {
    if (next_item(r) != item_kind::value) return;
    // A declared length of zero or less keeps the item's own length; otherwise it is cut or
    // blank-padded, e.g. length 5 makes "ab" into "ab   ".
    const std::size_t length = declared_length > 0 ? static_cast<std::size_t>(declared_length) : r.item.size();
    value.assign(r.item.substr(0, length));
    if (value.size() < length) value.append(length - value.size(), ' ');
}

void read_end(free_reader& r) {
    // a read that took no line still uses one: the line is skipped
    if (!r.started) {
        std::string_view line;
        if (!read_line(r.in, line)) stop_at_end_of_file(r.in);
    }
    // The rest of the line is dropped, so the next read starts on a new line.
    r.line = {};
}
