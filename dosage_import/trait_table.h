// A trait table (CSV or TSV: a header row, the sample name first, then one column per trait)
// put into the order of the marker files' individuals.
#pragma once
#include <string>
#include <vector>

#include "genotype_input.h"

struct matched_traits {
    std::vector<std::string> names;           // trait names, in the table's order
    // values[individual * names.size() + trait]: the number as written, or "-99" when missing
    std::vector<std::string> values;
    int individuals_with_row = 0;
    std::vector<std::string> without_row;     // individuals without a row (every trait -99)
    std::vector<std::string> unknown_rows;    // rows whose sample is not in the marker data
    std::vector<std::string> parent_rows;     // rows of the parents (not written)
};

// Reads the table and matches its rows to the individuals by name. Stops on a cell that is not
// a number, a sample with two rows, or when no individual has a row.
matched_traits read_trait_table(text_input& in, const std::vector<std::string>& individuals, const std::string& p1,
                                const std::string& p2);

// True for a number the suite's readers take as a real: sign, digits, point, exponent.
bool plain_number(const std::string& text);
