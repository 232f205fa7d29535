// Names of linkage groups: their natural order (digit runs compare by their numbers, so that LG2
// sorts before LG10) and the short names the figures label them with.
#include "report_inputs.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool natural_less(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            // compare the two numbers without converting them (they may be longer than any integer)
            std::size_t i_end = i, j_end = j;
            while (i_end < a.size() && is_digit(a[i_end])) ++i_end;
            while (j_end < b.size() && is_digit(b[j_end])) ++j_end;
            std::size_t i_lead = i, j_lead = j;
            while (i_lead + 1 < i_end && a[i_lead] == '0') ++i_lead;
            while (j_lead + 1 < j_end && b[j_lead] == '0') ++j_lead;
            const std::string_view x = a.substr(i_lead, i_end - i_lead), y = b.substr(j_lead, j_end - j_lead);
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            // equal numbers: fewer leading zeros first, so that the order is total
            if (i_end - i != j_end - j) return i_end - i < j_end - j;
            i = i_end, j = j_end;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i, ++j;
    }
    return a.size() - i < b.size() - j;
}

std::vector<std::string> short_group_names(const std::vector<std::string>& groups) {
    if (groups.empty()) return {};
    std::size_t shared = groups[0].size();
    for (const std::string& g : groups) {
        std::size_t k = 0;
        while (k < shared && k < g.size() && g[k] == groups[0][k]) ++k;
        shared = k;
    }
    // cut back to just after a separator, and keep every name non-empty
    while (shared > 0 && std::string_view("_-.").find(groups[0][shared - 1]) == std::string_view::npos) --shared;
    std::vector<std::string> names;
    for (const std::string& g : groups) names.push_back(g.size() > shared ? g.substr(shared) : g);
    if (groups.size() == 1) names[0] = groups[0];
    return names;
}
