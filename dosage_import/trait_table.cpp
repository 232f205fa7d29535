// Reading a trait table and matching its rows to the individuals by sample name, so that the
// trait file follows the marker files' order whatever the table's order.
#include "trait_table.h"

#include <cctype>
#include <unordered_map>

#include "separated_fields.h"

namespace {

// Casting to unsigned char keeps bytes above 127 inside the range that std::isdigit accepts.
bool digit(char ch) { return std::isdigit(static_cast<unsigned char>(ch)) != 0; }

// The name with case and punctuation dropped: B2721-001 and b2721.001 become the same.
std::string loose_name(const std::string& name) {
    std::string s;
    for (char ch : name)
        if (std::isalnum(static_cast<unsigned char>(ch))) s += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The stop when no individual has a row, with the likely cause when names differ only in
// punctuation or case.
[[noreturn]] void stop_no_match(const text_input& in, const std::vector<std::string>& individuals,
                                const std::vector<std::string>& row_names) {
    std::unordered_map<std::string, std::string> loose;
    // emplace keeps the first row name for each loose form, so a later row whose name collapses to
    // the same letters and digits is not used for the example.
    for (const std::string& n : row_names) loose.emplace(loose_name(n), n);
    std::string example;
    // Only the first individual with a loose match gives the example. The caller comes here only
    // when no name matched exactly, so any match found here differs from the row name in
    // punctuation or case alone.
    for (const std::string& n : individuals)
        if (const auto it = loose.find(loose_name(n)); it != loose.end()) {
            example = "'" + it->second + "' in the trait table against '" + n + "' in the marker data";
            break;
        }
    // row_names is empty when the table holds only its header, so the first sample is then shown
    // as ''.
    std::string message = "no individual of the marker data has a row in the trait table " + in.name + " (its first sample is '" +
                          (row_names.empty() ? std::string() : row_names[0]) + "', the marker data's first is '" +
                          individuals[0] + "')";
    if (!example.empty())
        message += "; the names differ only in punctuation or case, for example " + example +
                   ": write them the same way in both files";
    else
        message += "; names must be spelled exactly alike in both files (B2721-001 is not B2721.001)";
    stop_import(message);
}

}  // namespace

// Accepts an optional sign, digits with an optional fractional part, and an optional exponent, and
// the whole text must be used. For example "-1.5e3", ".5" and "5." pass, but "e5", "1e", "NA" and
// "1.5 " fail.
bool plain_number(const std::string& t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && digit(t[i])) ++i, ++digits;
    }
    // digits counts the digits on both sides of the point, so "+", "." and "-." fail here.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < t.size() && digit(t[i])) ++i, ++exponent;
        // An exponent marker needs at least one digit after its optional sign: "2e+" fails.
        if (exponent == 0) return false;
    }
    // Any trailing text, such as a space or a unit, makes the text fail.
    return i == t.size();
}

matched_traits read_trait_table(text_input& in, const std::vector<std::string>& individuals, const std::string& p1,
                                const std::string& p2) {
    matched_traits t;
    std::string line;
    // Lines holding only spaces or tabs before the header are skipped, and a table with nothing
    // else stops.
    do {
        if (!read_input_line(in, line)) stop_import("the trait table " + in.name + " holds no lines");
    } while (line.find_first_not_of(" \t") == std::string::npos);
    // The separator is chosen from the header alone and then used for every row, and zero means
    // the header had neither a comma nor a tab.
    const char separator = table_separator(line);
    if (separator == 0)
        stop_import("the trait table " + in.name + " is not comma- or tab-separated: its header has no comma or tab");
    const std::vector<std::string> header = split_fields(line, separator);
    // The first header cell heads the sample column and is not a trait. A trait column is reported
    // as k + 2 so that the sample column counts as column 1.
    t.names.assign(header.begin() + 1, header.end());
    for (std::size_t k = 0; k < t.names.size(); ++k)
        if (t.names[k].empty())
            stop_import("the trait table " + in.name + ": column " + std::to_string(k + 2) + " has no name");
    const std::size_t traits = t.names.size();

    std::unordered_map<std::string, int> individual_of;
    // emplace keeps the first index when an individual name repeats.
    for (std::size_t i = 0; i < individuals.size(); ++i) individual_of.emplace(individuals[i], static_cast<int>(i));
    // The values are stored row-major: with 3 traits, the second trait of individual 2 is at 2 * 3
    // + 1 = 7. The "-99" fill is what individuals without a row and missing cells keep.
    t.values.assign(individuals.size() * traits, "-99");
    // row_line holds the line number of each individual's row, and zero marks that no row has been
    // seen, which is how duplicates and without_row are found.
    std::vector<long> row_line(individuals.size(), 0);
    std::vector<std::string> row_names;
    while (read_input_line(in, line)) {
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const std::vector<std::string> fields = split_fields(line, separator);
        const std::string where = "the trait table " + in.name + " line " + std::to_string(in.line_number);
        // Every row must have the header's field count, the sample column included.
        if (fields.size() != header.size())
            stop_import(where + " has " + std::to_string(fields.size()) + " fields, the header " +
                        std::to_string(header.size()));
        const std::string& sample = fields[0];
        // Every non-blank row name is kept, whether it matches or not, so that stop_no_match can
        // look for near matches.
        row_names.push_back(sample);
        // Cells are checked before the sample is matched, so rows of parents and of unknown
        // samples must hold numbers too.
        for (std::size_t k = 1; k < fields.size(); ++k)
            if (!missing_text(fields[k]) && !plain_number(fields[k]))
                stop_import(where + ", trait " + t.names[k - 1] + " of sample " + sample + ": '" + fields[k] +
                            "' is not a number (empty or NA for a missing value)");
        const auto it = individual_of.find(sample);
        if (it == individual_of.end()) {
            (sample == p1 || sample == p2 ? t.parent_rows : t.unknown_rows).push_back(sample);
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(it->second);
        if (row_line[i] != 0)
            stop_import("the trait table " + in.name + " has two rows for sample " + sample + " (lines " +
                        std::to_string(row_line[i]) + " and " + std::to_string(in.line_number) + ")");
        row_line[i] = in.line_number;
        ++t.individuals_with_row;
        // Missing cells are skipped so that the "-99" fill stays in place.
        for (std::size_t k = 1; k < fields.size(); ++k)
            if (!missing_text(fields[k])) t.values[i * traits + (k - 1)] = fields[k];
    }
    // This stops only when no individual matched at all. Partial coverage is reported through
    // without_row instead.
    if (t.individuals_with_row == 0) stop_no_match(in, individuals, row_names);
    for (std::size_t i = 0; i < individuals.size(); ++i)
        if (row_line[i] == 0) t.without_row.push_back(individuals[i]);
    return t;
}
