// Permutation results file (.perm): writing, and reading back.
#include "permutation_file.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "tsv_table.h"

// The one row object is reused for every line. The rows go in a fixed order: trait, permutation
// count, seed, one threshold row per level, then the maxima. The count row is the number of
// maxima, which parse_permutation_file later checks against the maximum rows it reads.
void write_permutation_file(out_file* out, const permutation_results& results) {
    tsv_row row;
    tsv_add(row, "trait");
    tsv_add(row, results.trait);
    tsv_add(row, results.trait_name);
    tsv_write(out, row);
    tsv_add(row, "permutations");
    tsv_add(row, static_cast<long long>(results.maxima.size()));
    tsv_write(out, row);
    tsv_add(row, "seed");
    tsv_add(row, results.seed);
    tsv_write(out, row);
    // thresholds[l] belongs to threshold_levels[l], so each row carries its level (90, 95, 99)
    // beside the value. The reader matches a row back by that level, not by the row's position.
    for (std::size_t l = 0; l < threshold_levels.size(); ++l) {
        tsv_add(row, "threshold");
        tsv_add(row, threshold_levels[l]);
        tsv_add(row, results.thresholds[l], 4);
        tsv_write(out, row);
    }
    for (std::size_t j = 0; j < results.maxima.size(); ++j) {
        tsv_add(row, "maximum");
        // Maxima are numbered from 1 so the reader can require them to be consecutive; a missing
        // or repeated row fails the parse.
        tsv_add(row, static_cast<long long>(j + 1));
        tsv_add(row, results.maxima[j], 4);
        tsv_write(out, row);
    }
}

namespace {

// Succeeds only when from_chars consumes the whole field. An empty field, "12x", or a value out of
// the range of long long all fail.
bool to_integer(std::string_view text, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "NA" reads as NaN, the value a threshold has when there are no permutations. Otherwise the whole
// field must parse, as in to_integer.
bool to_real(std::string_view text, double& value) {
    if (text == "NA") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool parse_permutation_file(std::string_view text, permutation_results& results, std::string& why) {
    // Resetting first means a failed parse leaves no fields from an earlier result. count = -1
    // marks that no permutations row has been seen yet.
    results = permutation_results{};
    long long count = -1;
    bool have_trait = false;
    std::array<bool, 3> have_threshold{};
    std::size_t start = 0;
    // line_number counts blank lines too, so the error message points at the real line in the
    // text.
    for (int line_number = 1; start < text.size(); ++line_number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // On a last line without a newline, start becomes size + 1 and the loop ends.
        start = end + 1;
        // Stripping a trailing '\r' lets files with CRLF line ends parse.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const std::vector<std::string_view> f = tsv_fields(line);
        long long a = 0;
        double x = 0.0;
        bool ok = false;
        // The name field is optional, and extra fields after it are ignored.
        if (f[0] == "trait" && f.size() >= 2 && to_integer(f[1], a)) {
            results.trait = static_cast<int>(a);
            if (f.size() >= 3) results.trait_name = std::string(f[2]);
            have_trait = ok = true;
        } else if (f[0] == "permutations" && f.size() == 2 && to_integer(f[1], count) && count >= 0) {
            ok = true;
        } else if (f[0] == "seed" && f.size() == 2 && to_integer(f[1], results.seed)) {
            ok = true;
        } else if (f[0] == "threshold" && f.size() == 3 && to_integer(f[1], a) && to_real(f[2], x)) {
            const auto at = std::find(threshold_levels.begin(), threshold_levels.end(), a);
            if (at != threshold_levels.end()) {
                results.thresholds[at - threshold_levels.begin()] = x;
                have_threshold[at - threshold_levels.begin()] = true;
            }
            ok = true;
        } else if (f[0] == "maximum" && f.size() == 3 && to_integer(f[1], a) && to_real(f[2], x) &&
                   a == static_cast<long long>(results.maxima.size()) + 1) {
            results.maxima.push_back(x);
            ok = true;
        }
        if (!ok) {
            why = "line " + std::to_string(line_number) + " is not a row of a permutation results file";
            return false;
        }
    }
    // The seed and the thresholds are optional; the seed stays 0 when absent.
    if (!have_trait || count < 0) {
        why = "the trait or the number of permutations is missing";
        return false;
    }
    if (count != static_cast<long long>(results.maxima.size())) {
        why = "the file promises " + std::to_string(count) + " maxima and holds " +
              std::to_string(results.maxima.size());
        return false;
    }
    // Thresholds not in the text are recomputed from the maxima, which gives NaN when there are
    // none.
    for (std::size_t l = 0; l < threshold_levels.size(); ++l)
        if (!have_threshold[l]) results.thresholds[l] = permutation_threshold(results.maxima, threshold_levels[l]);
    return true;
}
