// Fixed record layouts: parsing the code notation once, writing values by it (with the reuse
// of the last top-level group and the stop when values run out) and reading fields by it.
#include "record_layout.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "number_format.h"
#include "stop.h"
#include "text_input.h"

namespace {

// Prints the whole notation and the reason to standard error, then aborts the process; a malformed
// layout is a programming error, so it does not go through the stop messages.
[[noreturn]] void layout_fault(std::string_view notation, const std::string& why) {
    std::fprintf(stderr, "record layout \"%.*s\": %s\n", static_cast<int>(notation.size()), notation.data(),
                 why.c_str());
    std::abort();
}

// Every other field keeps its default (width 0, digits 0, repeat 1, partner 0, empty literal), so
// callers set only what their kind uses.
layout_code make_code(layout_code::kind_t kind) {
    layout_code c;
    c.kind = kind;
    return c;
}

// Recursive-descent parser over the notation: `at` is the read position, and each recognised code
// is appended to `codes`, which is the layout's own vector, so parsing fills the layout directly.
struct layout_parser {
    std::string_view text;
    std::size_t at = 0;
    std::vector<layout_code>& codes;

    void blanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    }
    // Reads an unsigned decimal number after blanks. It returns false having passed only blanks
    // when no digit follows, which lets a repeat count, width or .d be optional. A value above
    // 100000000 aborts, so the conversion to int cannot overflow.
    bool digits(int& value) {
        blanks();
        if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) return false;
        long v = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            v = v * 10 + (text[at++] - '0');
            if (v > 100000000) layout_fault(text, "number too large");
        }
        value = static_cast<int>(v);
        return true;
    }
    // The reported column is one-based: `at` is where parsing stopped, plus one.
    [[noreturn]] void fault(const char* why) {
        layout_fault(text, std::string(why) + " at column " + std::to_string(at + 1));
    }

    // list := item { "," item }, ended by ")" (inside a group) or the end of the text.
    void list(bool inside_group) {
        // A comma after an item is optional, because the loop goes straight on to the next item,
        // so "2X A" gives two codes. Leading or doubled commas add nothing.
        for (;;) {
            blanks();
            if (at >= text.size()) {
                if (inside_group) fault("missing )");
                return;
            }
            if (text[at] == ')') {
                if (!inside_group) fault("unexpected )");
                return;
            }
            if (text[at] == ',') {  // an empty item
                ++at;
                continue;
            }
            item();
            blanks();
            if (at < text.size() && text[at] == ',') ++at;
        }
    }

    // list calls this only when `at` is inside the text and not on ")" or ",", so reading text[at]
    // needs no bounds check here.
    void item() {
        blanks();
        const char c = text[at];
        if (c == '"' || c == '\'') {
            literal(c);
            return;
        }
        if (c == '/') {
            ++at;
            codes.push_back(make_code(layout_code::new_record));
            return;
        }
        // A missing repeat count leaves count at 1.
        int count = 1;
        const bool counted = digits(count);
        blanks();
        if (at >= text.size()) fault("code expected");
        const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
        // list(true) returns only when `at` is on ")" (it faults otherwise), so the ++at below
        // passes it. Both markers name each other as partner. For example, "2(A,I3)" gives
        // [group_begin repeat 2 partner 3, A, I3, group_end partner 0].
        if (k == '(') {
            ++at;
            const int begin = static_cast<int>(codes.size());
            layout_code open = make_code(layout_code::group_begin);
            open.repeat = count;
            codes.push_back(open);
            list(true);
            ++at;  // ")"
            const int end = static_cast<int>(codes.size());
            layout_code close = make_code(layout_code::group_end);
            close.partner = begin;
            codes.push_back(close);
            codes[static_cast<std::size_t>(begin)].partner = end;
            return;
        }
        // For X the repeat field holds the number of columns, and a bare X is one column.
        if (k == 'X') {
            ++at;
            layout_code skip = make_code(layout_code::skip);
            skip.repeat = counted ? count : 1;
            codes.push_back(skip);
            return;
        }
        // "3/" gives three record ends. A bare "/" was already taken before the count was read.
        if (k == '/') {
            ++at;
            for (int i = 0; i < count; ++i) codes.push_back(make_code(layout_code::new_record));
            return;
        }
        // The code starts as text and the switch sets its kind; any letter other than A, I, F, G
        // or E faults.
        ++at;
        layout_code code = make_code(layout_code::text);
        switch (k) {
        case 'A': code.kind = layout_code::text; break;
        case 'I': code.kind = layout_code::integer; break;
        case 'F': code.kind = layout_code::real_fixed; break;
        case 'G': code.kind = layout_code::real_general; break;
        case 'E': code.kind = layout_code::real_exponent; break;
        default: fault("unknown code");
        }
        int width = 0;
        const bool has_width = digits(width);
        // A zero width is rejected, so width 0 can mean "no width given" for bare A and I.
        if (has_width && width == 0) fault("zero width");
        code.width = width;
        blanks();
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (!has_width || code.kind == layout_code::text || !digits(code.digits)) fault("bad .d");
        } else if (code.kind == layout_code::integer) {
            code.digits = 1;
        } else if (code.kind != layout_code::text) {
            fault("real code needs w.d");
        }
        if (code.kind == layout_code::real_exponent || code.kind == layout_code::real_general) {
            if (code.digits < 1) fault("d must be at least 1");
        }
        // A repeat count copies the code, so "4I1" becomes four separate I1 codes with no group
        // markers.
        for (int i = 0; i < count; ++i) codes.push_back(code);
    }

    // The literal must close with the same quote character that opened it. The other quote
    // character is plain text, and a doubled closing quote stands for one, so 'it''s' gives it's.
    void literal(char quote) {
        ++at;
        layout_code code = make_code(layout_code::literal);
        for (;;) {
            if (at >= text.size()) fault("unclosed literal");
            if (text[at] == quote) {
                if (at + 1 < text.size() && text[at + 1] == quote) {
                    code.literal_text += quote;
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            code.literal_text += text[at++];
        }
        codes.push_back(code);
    }
};

// Expands codes[from, to) into plain codes (groups repeated out).
void expand(const std::vector<layout_code>& codes, int from, int to, std::vector<layout_code>& flat) {
    // The recursion handles nested groups. After a group body has been repeated, i jumps to its
    // group_end, and the loop's ++i steps past it. For example, [begin repeat 2, A, I3, end] gives
    // [A, I3, A, I3], and a repeat of 0 drops the body.
    for (int i = from; i < to; ++i) {
        const layout_code& c = codes[static_cast<std::size_t>(i)];
        if (c.kind == layout_code::group_begin) {
            for (int r = 0; r < c.repeat; ++r) expand(codes, i + 1, c.partner, flat);
            i = c.partner;
        } else {
            flat.push_back(c);
        }
    }
}

// Only the five field kinds take a value. Skips, record ends and literals take none.
bool consumes_value(const layout_code& c) {
    return c.kind == layout_code::text || c.kind == layout_code::integer || c.kind == layout_code::real_fixed ||
           c.kind == layout_code::real_general || c.kind == layout_code::real_exponent;
}

// The names table is indexed by kind. This is called only with the five field kinds, which are the
// first five of kind_t in the same order. The value number is shown one-based.
[[noreturn]] void value_mismatch(const layout_code& c, std::size_t value_index) {
    static const char* names[] = {"A", "I", "F", "G", "E"};
    std::fprintf(stderr, "record layout: value %zu does not suit code %s\n", value_index + 1, names[c.kind]);
    std::abort();
}

// The records being built: the bytes of `dst` (a buffer that only grows) up to `used`.
struct record_cursor {
    std::string& dst;
    std::size_t used;
    // Room for n more characters; returns where they go.
    char* take(std::size_t n) {
        // The returned pointer stays valid only until a later take has to grow the buffer.
        if (used + n > dst.size()) grow(n);
        char* p = dst.data() + used;
        used += n;
        return p;
    }
    // Growth at least doubles the size and always leaves n plus 1024 bytes of room, so repeated
    // appends stay cheap. The bytes added by resize are overwritten by the callers.
    [[gnu::noinline]] void grow(std::size_t n) { dst.resize(std::max(dst.size() * 2, used + n + 1024)); }
    void put(std::string_view s) {
        if (!s.empty()) std::memcpy(take(s.size()), s.data(), s.size());
    }
    void blanks(std::size_t n) { std::memset(take(n), ' ', n); }
};

// Appends one value's field.
inline void put_field(record_cursor& dst, const layout_code& c, const field& v, std::size_t index) {
    // A text longer than the width is cut to its first w characters; a shorter one is
    // right-aligned after leading blanks. A bare A writes the value as it is. For example, A5
    // turns "ab" into "   ab" and "abcdefg" into "abcde".
    if (c.kind == layout_code::text) {
        if (v.kind != field::k_text) value_mismatch(c, index);
        const std::size_t len = v.s.size();
        const std::size_t w = c.width == 0 ? len : static_cast<std::size_t>(c.width);
        if (len >= w) {
            dst.put(v.s.substr(0, w));
        } else {
            dst.blanks(w - len);
            dst.put(v.s);
        }
        return;
    }
    if (c.kind == layout_code::integer) {
        if (v.kind != field::k_int) value_mismatch(c, index);
        const int w = c.width == 0 ? 12 : c.width;
        format_integer(dst.take(static_cast<std::size_t>(w)), w, c.digits, v.i);
        return;
    }
    // Real codes also take integer values, converted to double, while text faults. The parser
    // ensures every real code has a width.
    double x = 0.0;
    if (v.kind == field::k_real) {
        x = v.r;
    } else if (v.kind == field::k_int) {
        x = static_cast<double>(v.i);
    } else {
        value_mismatch(c, index);
    }
    char* p = dst.take(static_cast<std::size_t>(c.width));
    if (c.kind == layout_code::real_fixed) {
        format_fixed(p, c.width, c.digits, x);
    } else if (c.kind == layout_code::real_general) {
        format_general(p, c.width, c.digits, x);
    } else {
        format_exponent(p, c.width, c.digits, x);
    }
}

// Takes the next line of a record; the end of the file stops the run.
std::string_view next_line(in_file* in) {
    // This reads the continuation line for "/" or for a layout restart. Unlike the first line of a
    // record, an end of file here always stops the run, whatever read_record's allow_end says.
    std::string_view line;
    if (!read_line(in, line)) stop_at_end_of_file(in);
    return line;
}

// The field of `width` columns at `column`, as if the line were padded with blanks.
std::string_view field_at(std::string_view line, std::size_t column, std::size_t width, std::string& padded) {
    // The result points into `line` when the field lies wholly inside it; otherwise it points into
    // `padded` and is valid only until `padded` changes. For example, line "abc" with column 1 and
    // width 4 gives "bc  ".
    if (column + width <= line.size()) return line.substr(column, width);
    padded.assign(width, ' ');
    if (column < line.size()) padded.replace(0, line.size() - column, line.substr(column));
    return padded;
}

void read_field(in_file* in, const layout_code& c, const field_target& t, std::string_view line,
                std::size_t& column, std::string& padded) {
    if (c.kind == layout_code::text) {
        if (t.kind != field_target::k_text) value_mismatch(c, 0);
        // The text length is the target's declared length, or the code's width when none is
        // declared. A bare A reads that many columns. For example, an A8 field "xyzabcde" read
        // into length 5 keeps "abcde". An A3 field "abc" read into length 5 gives "abc  ", padded
        // on the right, whereas writing pads on the left.
        const std::size_t length = static_cast<std::size_t>(t.length > 0 ? t.length : c.width);
        const std::size_t w = c.width == 0 ? length : static_cast<std::size_t>(c.width);
        std::string_view f = field_at(line, column, w, padded);
        column += w;
        // a wider field keeps its rightmost characters; a narrower one is padded
        if (w > length) f = f.substr(w - length);
        t.s->assign(f);
        if (t.s->size() < length) t.s->append(length - t.s->size(), ' ');
        return;
    }
    const std::size_t w = static_cast<std::size_t>(c.width == 0 ? 12 : c.width);
    const std::string_view f = field_at(line, column, w, padded);
    column += w;
    if (t.kind == field_target::k_int) {
        if (c.kind != layout_code::integer) value_mismatch(c, 0);
        if (!parse_field_integer(f, *t.i)) stop_io(stop_conversion_error, in->unit, in->path, item_detail(in, f));
    } else if (t.kind == field_target::k_real) {
        const int decimals = c.kind == layout_code::integer ? 0 : c.digits;
        if (!parse_field_real(f, decimals, *t.r)) stop_io(stop_conversion_error, in->unit, in->path, item_detail(in, f));
    } else {
        value_mismatch(c, 0);
    }
}

}  // namespace

// The scan leaves reuse_from at the last group that opens at depth 0, or 0 when there is none. For
// example, "A, 2(I3), 3(F7.2, I2)" gives codes [A, begin, I3, end, begin, F, I2, end], so
// reuse_from is 4.
record_layout parse_layout(std::string_view notation) {
    record_layout layout;
    layout_parser parser{notation, 0, layout.codes};
    parser.list(false);
    // the last top-level group, where the layout starts again when values remain
    int depth = 0;
    for (int i = 0; i < static_cast<int>(layout.codes.size()); ++i) {
        const layout_code& c = layout.codes[static_cast<std::size_t>(i)];
        if (c.kind == layout_code::group_begin) {
            if (depth == 0) layout.reuse_from = i;
            ++depth;
        } else if (c.kind == layout_code::group_end) {
            --depth;
        }
    }
    // The two expansions split flat where the last top-level group begins. In the example above,
    // flat is A, I3, I3 followed by three pairs of F, I2, so flat_reuse is 3, value_codes is 9 and
    // 6 of those values are in the reused part.
    expand(layout.codes, 0, static_cast<int>(layout.reuse_from), layout.flat);
    layout.flat_reuse = static_cast<int>(layout.flat.size());
    expand(layout.codes, layout.reuse_from, static_cast<int>(layout.codes.size()), layout.flat);
    int reused_values = 0;
    for (std::size_t i = 0; i < layout.flat.size(); ++i) {
        if (!consumes_value(layout.flat[i])) continue;
        ++layout.value_codes;
        if (static_cast<int>(i) >= layout.flat_reuse) ++reused_values;
    }
    // a group without values cannot take the remaining ones: use the whole layout again
    if (reused_values == 0) {
        layout.flat_reuse = 0;
        layout.reuse_from = 0;
    }
    return layout;
}

// Values are taken in order while walking flat. The end of flat ends a record, and if values
// remain the walk restarts at flat_reuse on a new record. A field code with no value left ends the
// record at once. For example, "I3, I3" with values 1 to 5 gives "  1  2", "  3  4" and "  5",
// each followed by CR LF.
void format_record(std::string& text, const record_layout& layout, std::span<const field> values,
                   bool console_style) {
    const std::string_view eol = console_style ? std::string_view("\n") : std::string_view("\r\n");
    const std::vector<layout_code>& flat = layout.flat;
    const std::size_t count = values.size();
    // built in a scratch buffer of this thread that keeps its size, then appended in one piece
    static thread_local std::string scratch;
    record_cursor dst{scratch, 0};
    std::size_t next_value = 0;
    std::size_t i = 0;
    std::size_t skipped = 0;  // blanks owed by nX, written only if something follows on the record
    for (;;) {
        if (i == flat.size()) {
            dst.put(eol);
            // Without the value_codes test, a layout with no field codes would restart forever,
            // because next_value would never advance.
            if (next_value >= count || layout.value_codes == 0) break;
            i = static_cast<std::size_t>(layout.flat_reuse);
            skipped = 0;
            continue;
        }
        const layout_code& c = flat[i++];
        // Columns owed by X are only collected here. They are dropped when a record ends, so
        // records get no trailing blanks from X.
        if (c.kind == layout_code::skip) {
            skipped += static_cast<std::size_t>(c.repeat);
            continue;
        }
        if (c.kind == layout_code::new_record) {
            dst.put(eol);
            skipped = 0;
            continue;
        }
        // Literals are still written after the last value, up to the next field code or the end of
        // the layout.
        if (c.kind != layout_code::literal && next_value >= count) {
            // the values have run out: the record ends at this code
            dst.put(eol);
            break;
        }
        if (skipped > 0) {
            dst.blanks(skipped);
            skipped = 0;
        }
        if (c.kind == layout_code::literal) {
            dst.put(c.literal_text);
        } else {
            put_field(dst, c, values[next_value], next_value);
            ++next_value;
        }
    }
    // Only the first `used` bytes of the scratch buffer belong to this call.
    text.append(scratch.data(), dst.used);
}

// Console output is formatted with "\n" and written in one piece. File output gets CR LF line
// ends, is appended to out->pending, and is then handed to flush_if_large.
void write_record(out_file* out, const record_layout& layout, std::span<const field> values) {
    if (out->console) {
        std::string text;
        format_record(text, layout, values, true);
        write_console(text);
        return;
    }
    format_record(out->pending, layout, values, false);
    flush_if_large(out);
}

// allow_end applies only to the first line; running out of lines inside a record stops the run.
// Fields are cut from the line by column. Skips and literals only move the column forward, and the
// literal's text in the input is not compared. Reading returns as soon as the next field code
// finds no target left.
bool read_record(in_file* in, const record_layout& layout, std::span<const field_target> targets, bool allow_end) {
    std::string_view line;
    if (!read_line(in, line)) {
        if (allow_end) return false;
        stop_at_end_of_file(in);
    }
    const std::vector<layout_code>& flat = layout.flat;
    const std::size_t count = targets.size();
    std::size_t next_target = 0;
    std::size_t column = 0;
    std::size_t i = 0;
    std::string padded;
    for (;;) {
        if (i == flat.size()) {
            // At the end of the layout with targets still unfilled, reading goes on to a new line
            // from flat_reuse, as writing does. The value_codes test stops a layout with no fields
            // from reading lines forever.
            if (next_target >= count || layout.value_codes == 0) return true;
            line = next_line(in);
            column = 0;
            i = static_cast<std::size_t>(layout.flat_reuse);
            continue;
        }
        const layout_code& c = flat[i++];
        switch (c.kind) {
        case layout_code::skip: column += static_cast<std::size_t>(c.repeat); break;
        case layout_code::new_record:
            line = next_line(in);
            column = 0;
            break;
        case layout_code::literal: column += c.literal_text.size(); break;
        default:
            if (next_target >= count) return true;
            read_field(in, c, targets[next_target], line, column, padded);
            ++next_target;
            break;
        }
    }
}
