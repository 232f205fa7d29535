// Reads the best model of each trait from the model programs' reports: the first row under
// "Model     Adj R^2   SIC" of each trait's display list.
#include <sstream>

#include "report_inputs.h"

std::vector<best_model> parse_model_report(std::string_view text) {
    std::vector<best_model> models;
    const std::vector<std::string_view> lines = split_lines(text);
    std::string trait;
    for (std::size_t at = 0; at < lines.size(); ++at) {
        const std::string_view line = lines[at];
        const std::size_t display = line.find("For display");
        if (display != std::string_view::npos) trait = std::string(trim_blanks_tabs_cr(line.substr(display + 11)));
        if (line.find("Model     Adj R^2   SIC") == std::string_view::npos || at + 1 >= lines.size()) continue;
        std::istringstream fields{std::string(lines[at + 1])};
        std::vector<std::string> items;
        for (std::string item; fields >> item;) items.push_back(item);
        if (items.size() < 3) continue;
        models.push_back(best_model{.trait = trait,
                                    .model = std::string(trim_blanks_tabs_cr(lines[at + 1].substr(0, 8))),
                                    .adjusted_r2 = items[items.size() - 2],
                                    .sic = items.back()});
    }
    return models;
}
