// The fixed-decimals text and the four trims, on the cases where they differ.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plain_text.h"

// Rounding to zero keeps the sign, so -0.5 at no decimals is -0. Values with many digits or many
// decimals, such as 73 digits or 60 decimals, are written out in full.
TEST(fixed_text, rounds_to_the_decimals_and_writes_long_values_whole) {
    EXPECT_EQ(fixed_text(2.345, 1), "2.3");
    EXPECT_EQ(fixed_text(-0.5, 0), "-0");
    EXPECT_EQ(fixed_text(51.675, 2), "51.67");  // 51.675 is stored just below the half
    // 2^240 is exact in a double and longer than a short buffer: 73 digits
    EXPECT_EQ(fixed_text(std::ldexp(1.0, 240), 2),
              "1766847064778384329583297500742918515827483896875618958121606201292619776.00");
    EXPECT_EQ(fixed_text(1.0, 60), "1." + std::string(60, '0'));
}

// The third argument replaces NaN and -inf here. Without it, positive infinity comes out as inf,
// and a finite value ignores it.
TEST(fixed_text, writes_a_missing_value_as_asked) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(fixed_text(nan, 2, "NA"), "NA");
    EXPECT_EQ(fixed_text(-inf, 2, "&ndash;"), "&ndash;");
    EXPECT_EQ(fixed_text(inf, 2), "inf");
    EXPECT_EQ(fixed_text(3.0, 1, "NA"), "3.0");
}

// Each row gives the text and what each trim leaves. trim_blanks cuts blanks at both ends but
// stops at tabs, which is why the tab row survives it. Only the last trim also removes a trailing
// CR.
TEST(trims, cut_what_each_promises_and_nothing_else) {
    struct row {
        const char* text;
        const char* trailing;
        const char* blanks;
        const char* tabs;
        const char* cr;
    };
    const row rows[] = {
        {"  a b  ", "  a b", "a b", "a b", "a b"},
        {"\t a \t", "\t a \t", "\t a \t", "a", "a"},
        {" a\r", " a\r", "a\r", "a\r", "a"},
        {"    ", "", "", "", ""},
        {"", "", "", "", ""},
        {"x", "x", "x", "x", "x"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(trim_trailing_blanks(r.text), r.trailing);
        EXPECT_EQ(trim_blanks(r.text), r.blanks);
        EXPECT_EQ(trim_blanks_tabs(r.text), r.tabs);
        EXPECT_EQ(trim_blanks_tabs_cr(r.text), r.cr);
    }
}
