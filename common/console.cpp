// Console questions: the prompt as a one-item free-form record, the answer taken from one line.
#include "console.h"

#include <algorithm>

#include "free_form.h"
#include "stop.h"
#include "text_files.h"
#include "text_input.h"

namespace {

// One answer line; closed console input stops the run (message 24 on unit 5).
std::string_view answer_line() {
    in_file* in = console_input();
    std::string_view line;
    if (!read_line(in, line)) stop_at_end_of_file(in);
    return line;
}

// True when the field holds nothing but blanks, an optional sign and digits: a whole number,
// possibly one too large for an integer.
bool whole_number(std::string_view field) {
    // Blanks may stand anywhere, so " -1 2" passes; a sign is taken once and only before any
    // digit, so "1-2" fails, and a field without a digit fails too.
    bool digits = false, sign_allowed = true;
    for (char c : field) {
        if (c == ' ') continue;
        if ((c == '+' || c == '-') && sign_allowed) {
            sign_allowed = false;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            sign_allowed = false;
        } else {
            return false;
        }
    }
    return digits;
}

}  // namespace

std::string ask_text(std::string_view prompt, int length) {
    say(prompt);
    const std::string_view line = answer_line();
    // A length of zero or less gives an empty answer; otherwise the answer is cut or blank-padded
    // to n, e.g. with length 5 "ab" gives "ab   " and "abcdefg" gives "abcde".
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::string value(line.substr(0, n));
    value.append(n - value.size(), ' ');
    return value;
}

std::string ask_stem(std::string_view prompt, int length, std::initializer_list<std::string_view> extensions) {
    say(prompt);
    std::string_view line = answer_line();
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    std::string typed(line);
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
    for (std::string_view extension : extensions) {
        // A name no longer than the extension is kept whole; only the first matching extension in
        // the list is removed.
        if (typed.size() <= extension.size() || !typed.ends_with(extension)) continue;
        typed.resize(typed.size() - extension.size());
        say("(the name is taken without its extension " + std::string(extension) + ": " + typed + ")");
        break;
    }
    // The cut is judged after the extension is gone: with length 12, "sample.SNPloc" becomes
    // "sample" and six blanks, with no cut message.
    if (typed.size() > n)
        say("(the name is cut to " + std::to_string(n) + " characters: " + typed.substr(0, n) + ")");
    std::string value(typed.substr(0, std::min(n, typed.size())));
    value.append(n - value.size(), ' ');
    return value;
}

int ask_integer(std::string_view prompt, int width) {
    say(prompt);
    const std::string_view line = answer_line();
    // Columns past `width` are ignored; a width of zero or less reads an empty field.
    const std::string_view field = line.substr(0, width > 0 ? static_cast<std::size_t>(width) : 0);
    int value = 0;
    if (!parse_field_integer(field, value)) {
        const in_file* in = console_input();
        stop_io(stop_conversion_error, in->unit, in->path, item_detail(in, field));
    }
    return value;
}

bool ask_yes_no(std::string_view prompt) {
    for (;;) {
        say(prompt);
        const std::string_view line = answer_line();
        // Only the first character counts, so "yes" gives true, and an empty line is asked again.
        const char c = line.empty() ? ' ' : line.front();
        if (c == 'y' || c == 'Y') return true;
        if (c == 'n' || c == 'N') return false;
        say("Incorrect input!");
    }
}

void say(std::string_view text) { write_free(console_output(), text); }

int ask_integer_in_range(std::string_view prompt, int width, std::string_view what, int first, int last) {
    for (;;) {
        say(prompt);
        const std::string_view line = answer_line();
        const std::string_view field = line.substr(0, width > 0 ? static_cast<std::size_t>(width) : 0);
        int answer = 0;
        // A parsed answer outside first..last, or an unparsed one that whole_number accepts, gets
        // the range message and a new question; anything else stops the run.
        if (parse_field_integer(field, answer)) {
            if (answer >= first && answer <= last) return answer;
        } else if (!whole_number(field)) {
            // a number too large for an integer is only out of range; anything else is no number
            const in_file* in = console_input();
            stop_io(stop_conversion_error, in->unit, in->path, item_detail(in, field));
        }
        say(std::string(what) + " must be from " + std::to_string(first) + " to " + std::to_string(last));
    }
}
