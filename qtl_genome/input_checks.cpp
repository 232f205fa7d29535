// The trait file and the mapped-genotype files of one run: order of the arguments, the
// individuals' number and names.
#include "input_checks.h"

#include <cctype>
#include <string_view>

#include "individual_names.h"
#include "qtl_files.h"
#include "stop.h"

namespace {

// Prefixes every stop message of this file.
constexpr std::string_view program = "qtl_genome";

// The number of blank-separated items of the first line that is not empty, and whether all of
// them are whole numbers.
struct first_line_shape {
    int items = 0;
    bool all_whole = true;
};

// Scans line by line until a line yields at least one item. Items are split on blanks, tabs,
// carriage returns and commas. Any item character that is not a digit clears all_whole, so "-3" or
// "1.5" make the line not whole. A file with no items gives 0 items, so neither looks_like test
// below holds.
first_line_shape shape_of(const in_file* in) {
    first_line_shape s;
    std::string_view data(in->data);
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string_view::npos) end = data.size();
        std::string_view line = data.substr(pos, end - pos);
        // The last line may lack a newline; end is then the data size, pos passes it, and the loop
        // stops.
        pos = end + 1;
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == ',')) ++i;
            if (i >= line.size()) break;
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != ',') ++j;
            ++s.items;
            for (std::size_t k = i; k < j; ++k)
                if (!std::isdigit(static_cast<unsigned char>(line[k]))) s.all_whole = false;
            i = j;
        }
        if (s.items > 0) break;
    }
    return s;
}

bool looks_like_maploc(const in_file* in) {
    const first_line_shape s = shape_of(in);
    // Two whole numbers (individuals and markers) mark a mapped-genotype file, and one whole
    // number (the trait count) marks a trait file.
    return s.items == 2 && s.all_whole;
}

bool looks_like_traits(const in_file* in) {
    const first_line_shape s = shape_of(in);
    return s.items == 1 && s.all_whole;
}

}  // namespace

void check_argument_order(const in_file* traits, const std::vector<in_file*>& maplocs) {
    const std::string usage = " (usage: qtl_genome [options] TRAITS.qua MAPLOC...)";
    // When the first file does not read as a mapped-genotype file, the run stops only if some
    // mapped-genotype argument reads as a trait file.
    if (!looks_like_maploc(traits)) {
        for (const in_file* m : maplocs)
            if (looks_like_traits(m) && !looks_like_maploc(m))
                stop_with_message(std::string(program) + ": " + m->path +
                                  " looks like a trait file (its first line holds one count, the number of traits), "
                                  "not a mapped-genotype file" + usage);
        return;
    }
    // Here the first file reads as a mapped-genotype file, so the function never returns. It names
    // the swap when a later argument reads as a trait file, and otherwise blames the first file
    // alone.
    for (const in_file* m : maplocs)
        if (looks_like_traits(m))
            stop_with_message(std::string(program) + ": the arguments look swapped: " + traits->path +
                              " reads as a mapped-genotype file (its first line holds two counts) and " + m->path +
                              " as a trait file; give the trait file first" + usage);
    stop_with_message(std::string(program) + ": " + traits->path +
                      " reads as a mapped-genotype file (its first line holds two counts, individuals and markers), "
                      "not a trait file; give the trait file first" + usage);
}

void check_trait_individuals(in_file* traits, int name_length, const std::string& maploc_path, int individuals) {
    // the names, then every group after them
    const trait_data head = read_trait_file(traits, name_length, 0);
    // Reads the names and then counts every group after them, one group per individual.
    const int groups = count_remaining_trait_groups(traits, head.trait_count);
    // Rewinds the file so that a later full read begins at the top and numbers its lines from the
    // start again.
    traits->pos = 0;
    traits->line_number = 0;
    if (groups != individuals)
        stop_with_message(std::string(program) + ": " + traits->path + " holds " + std::to_string(groups) +
                          " individuals and " + maploc_path + " " + std::to_string(individuals) +
                          "; the trait values would be paired with the wrong individuals. Give the trait file of "
                          "the family the maps were made from (the same individuals in the same order)");

    // An empty result means the two name lists agree, or there is no pair of lists to compare.
    const std::string differ = names_disagreement(traits->path, maploc_path);
    if (!differ.empty())
        stop_with_message(std::string(program) + ": " + differ + " (the lists of " + traits->path + " and " +
                          maploc_path + "); the trait values would be paired with the wrong individuals");
}
