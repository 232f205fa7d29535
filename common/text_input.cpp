// Conversions of read items and fields to numbers, and the details of read-error stop messages.
#include "text_input.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>

#include "plain_text.h"
#include "stop.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_exponent_letter(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q'; }

// Digits (at least one) to a magnitude; false on overflow beyond `limit`.
bool digits_value(std::string_view digits, unsigned long long limit, unsigned long long& value) {
    if (digits.empty()) return false;
    unsigned long long v = 0;
    for (char c : digits) {
        if (!is_digit(c)) return false;
        const unsigned d = static_cast<unsigned>(c - '0');
        if (v > (limit - d) / 10) return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}

bool signed_value(std::string_view text, long long low, long long high, long long& value) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const unsigned long long limit =
        negative ? static_cast<unsigned long long>(-(low + 1)) + 1 : static_cast<unsigned long long>(high);
    unsigned long long magnitude = 0;
    if (!digits_value(text, limit, magnitude)) return false;
    value = negative ? (magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1) : static_cast<long long>(magnitude);
    return true;
}

// Converts "digits[.digits]" with a decimal exponent; `mantissa` holds no sign.
double decimal_value(const std::string& mantissa, long long exponent) {
    if (exponent > 100000) exponent = 100000;
    if (exponent < -100000) exponent = -100000;
    std::string text = mantissa;
    text += 'e';
    text += std::to_string(exponent);
    double v = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    if (result.ec == std::errc::result_out_of_range) v = std::strtod(text.c_str(), nullptr);
    return v;
}

// The parts of a real number: sign, mantissa digits with or without a point, exponent.
struct real_parts {
    bool negative = false;
    std::string mantissa;      // digits and at most one point
    bool has_point = false;
    int mantissa_digits = 0;
    long long exponent = 0;
    bool has_exponent = false;
};

// `text` holds no blanks. letter_optional: an exponent may be a bare sign and digits.
bool split_real(std::string_view text, bool letter_optional, real_parts& parts) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) parts.negative = text[i++] == '-';
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            parts.mantissa += c;
            ++parts.mantissa_digits;
        } else if (c == '.' && !parts.has_point) {
            parts.mantissa += c;
            parts.has_point = true;
        } else {
            break;
        }
    }
    if (i == text.size()) return true;
    if (is_exponent_letter(text[i])) {
        ++i;
    } else if (!(letter_optional && (text[i] == '+' || text[i] == '-'))) {
        return false;
    }
    parts.has_exponent = true;
    long long e = 0;
    std::string_view rest = text.substr(i);
    if (rest.empty() || rest == "+" || rest == "-") return false;
    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    for (char c : rest) {
        if (!is_digit(c)) return false;
        if (e < 1000000) e = e * 10 + (c - '0');
    }
    parts.exponent = negative ? -e : e;
    return true;
}

std::string without_blanks(std::string_view field) {
    std::string s;
    s.reserve(field.size());
    for (char c : field)
        if (c != ' ' && c != '\t') s += c;
    return s;
}

}  // namespace

bool parse_list_integer(std::string_view item, long long low, long long high, long long& value) {
    return signed_value(item, low, high, value);
}

// Checks the shape of a free-form real: [sign] digits [. digits] [letter [sign] digits], at
// least one mantissa digit. `plain` tells whether the standard conversion reads it as it is.
bool real_shape(std::string_view item, bool& plain) {
    std::size_t i = 0;
    plain = true;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
        if (item[i] == '+') plain = false;
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < item.size(); ++i) {
        if (is_digit(item[i])) {
            ++digits;
        } else if (item[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i == item.size()) return true;
    if (!is_exponent_letter(item[i])) return false;
    if (item[i] != 'e' && item[i] != 'E') plain = false;
    ++i;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
    if (i == item.size()) return false;
    for (; i < item.size(); ++i)
        if (!is_digit(item[i])) return false;
    return true;
}

bool parse_list_real(std::string_view item, double& value) {
    bool plain = true;
    if (!real_shape(item, plain)) return false;
    if (item.size() < 64) {
        // the usual case: the standard conversion, after turning D or Q into E and dropping a plus
        char buffer[64];
        std::size_t n = 0;
        for (char c : item) {
            if (c == '+' && n == 0) continue;
            buffer[n++] = (c == 'D' || c == 'd' || c == 'Q' || c == 'q') ? 'e' : c;
        }
        const char* text = plain ? item.data() : buffer;
        const std::size_t size = plain ? item.size() : n;
        double v = 0.0;
        const auto result = std::from_chars(text, text + size, v);
        if (result.ec == std::errc() && result.ptr == text + size) {
            value = v;
            return true;
        }
    }
    real_parts parts;
    if (!split_real(item, false, parts) || parts.mantissa_digits == 0) return false;
    const double v = decimal_value(parts.mantissa, parts.exponent);
    value = parts.negative ? -v : v;
    return true;
}

bool parse_field_integer(std::string_view field, int& value) {
    const std::string s = without_blanks(field);
    if (s.empty() || s == "+" || s == "-") {
        value = 0;
        return true;
    }
    long long v = 0;
    if (!signed_value(s, INT_MIN, INT_MAX, v)) return false;
    value = static_cast<int>(v);
    return true;
}

bool parse_field_real(std::string_view field, int decimals, double& value) {
    const std::string s = without_blanks(field);
    real_parts parts;
    if (!split_real(s, true, parts)) return false;
    if (parts.mantissa_digits == 0) {
        // nothing but a sign or a point reads as a blank number; an exponent needs digits before it
        if (parts.has_exponent) return false;
        value = 0.0;
        return true;
    }
    long long exponent = parts.exponent;
    if (!parts.has_point) exponent -= decimals;
    const double v = decimal_value(parts.mantissa, exponent);
    value = parts.negative ? -v : v;
    return true;
}

std::string end_of_file_detail(const in_file* in) {
    if (in->console) return "end of console input";
    if (in->line_number == 0) return "the file is empty";
    return "the file ends after line " + std::to_string(in->line_number);
}

std::string item_detail(const in_file* in, std::string_view item) {
    std::string d = "line " + std::to_string(in->line_number) + ", item \"";
    d += trim_blanks_tabs(item);
    d += '"';
    return d;
}

void stop_at_end_of_file(const in_file* in) { stop_io(stop_end_of_file, in->unit, in->path, end_of_file_detail(in)); }
