// Rows written and read back: the fields between tabs, reals with fixed decimals and "NA".
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tsv_table.h"

TEST(tsv_fields, one_field_more_than_tabs) {
    struct row {
        const char* line;
        std::vector<std::string> fields;
    };
    const row rows[] = {
        {"a\tb c\t3", {"a", "b c", "3"}},
        {"", {""}},
        {"a\t", {"a", ""}},
        {"\t\t", {"", "", ""}},
    };
    for (const row& r : rows) {
        std::vector<std::string> got;
        for (std::string_view f : tsv_fields(r.line)) got.emplace_back(f);
        EXPECT_EQ(got, r.fields) << r.line;
    }
}

TEST(tsv_add, reals_have_fixed_decimals_no_negative_zero_and_na_for_missing) {
    tsv_row row;
    tsv_add(row, 2.345, 2);
    tsv_add(row, -0.001, 2);
    tsv_add(row, -0.5, 0);
    tsv_add(row, std::nan(""), 3);
    tsv_add(row, "x\ty");
    EXPECT_EQ(row.text, "2.35\t0.00\t0\tNA\tx y");  // 2.345 is stored just above the half
    EXPECT_EQ(row.fields, 5);
}
