// Line and field helpers of the report's lenient readers.
#include <charconv>

#include "report_inputs.h"

// Splits on '\n' and drops one trailing '\r', so CRLF files read like LF: "a\r\nb\n" gives "a",
// "b". A final newline adds no empty last line, but blank lines inside the text are kept.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Columns are 1-based and inclusive, so columns(line, 3, 5) gives the 3rd to 5th characters. A
// line ending inside the range gives what it has, and one shorter than first gives an empty view.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
    if (first > line.size()) return {};
    return line.substr(first - 1, last - first + 1);
}

// A leading '+' is skipped because from_chars rejects it. The whole trimmed field must parse, so
// "1.5x" fails, although value has already been set to 1.5.
bool field_number(std::string_view text, double& value) {
    text = trim_blanks_tabs_cr(text);
    if (text.empty()) return false;
    if (text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}
