// A number with fixed decimals as text, and blanks cut from fields.
#include "plain_text.h"

#include <cmath>
#include <cstdio>

std::string fixed_text(double value, int decimals, const char* non_finite) {
    if (non_finite && !std::isfinite(value)) return non_finite;
    char small[64];
    // snprintf reports the full length even when it truncates, so a result that overflows the
    // 64-byte buffer (1e300 with two decimals needs over 300 characters) is printed again into a
    // string sized length + 1, and the terminating NUL is then popped.
    const int length = std::snprintf(small, sizeof small, "%.*f", decimals, value);
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < sizeof small) return std::string(small, static_cast<std::size_t>(length));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    text.pop_back();
    return text;
}

namespace {
std::string_view cut(std::string_view text, std::string_view set, bool front) {
    const std::size_t last = text.find_last_not_of(set);
    // An empty text, or one made only of set characters, gives an empty view.
    if (last == std::string_view::npos) return {};
    const std::size_t first = front ? text.find_first_not_of(set) : 0;
    // With "  ab  " and front true, last is 3 and first is 2, giving "ab".
    return text.substr(first, last - first + 1);
}
}  // namespace

std::string_view trim_trailing_blanks(std::string_view text) { return cut(text, " ", false); }
std::string_view trim_blanks(std::string_view text) { return cut(text, " ", true); }
std::string_view trim_blanks_tabs(std::string_view text) { return cut(text, " \t", true); }
std::string_view trim_blanks_tabs_cr(std::string_view text) { return cut(text, " \t\r", true); }
