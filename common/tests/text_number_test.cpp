// Number fields and layout writing: the documented examples, and the exact rounding of the
// fixed-point fast path checked against correctly rounded decimal conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "number_format.h"
#include "record_layout.h"

namespace {

struct write_case {
    const char* layout;
    std::vector<field> values;
    const char* expected;  // records joined by CR LF, each ended by CR LF
};

TEST(TextLayoutWrite, DocumentedExamplesAndEdges) {
    const std::vector<write_case> cases = {
        // a negative value rounding to zero keeps its sign; zero, also -0.0, has none
        {"F6.3", {-0.0004}, "-0.000\r\n"},
        {"F6.3", {-0.0}, " 0.000\r\n"},
        {"F4.3", {0.5}, ".500\r\n"},
        {"F5.3", {0.5}, "0.500\r\n"},
        {"F3.3", {0.5}, "***\r\n"},
        {"F4.3", {-0.5}, "****\r\n"},
        // exact binary ties go to the even digit
        {"F5.2", {0.125}, " 0.12\r\n"},
        {"F5.2", {0.375}, " 0.38\r\n"},
        {"F4.0", {2.5}, "  2.\r\n"},
        {"F4.0", {3.5}, "  4.\r\n"},
        {"F6.1", {-0.25}, "  -0.2\r\n"},
        // not ties in binary: 0.15 is stored a little below 0.15, 0.45 a little above 0.45
        {"F4.1", {0.15}, " 0.1\r\n"},
        {"F4.1", {0.45}, " 0.5\r\n"},
        {"I2", {100}, "**\r\n"},
        {"I3.3", {7}, "007\r\n"},
        {"I4.0", {0}, "    \r\n"},
        {"I5.3", {-7}, " -007\r\n"},
        {"I", {5}, "           5\r\n"},
        {"G12.4", {1234.5}, "   1234.    \r\n"},
        {"G12.4", {99.99}, "   99.99    \r\n"},
        {"G12.4", {12345.6}, "  0.1235E+05\r\n"},
        {"G12.4", {0.05}, "  0.5000E-01\r\n"},
        {"G12.4", {0.0}, "   0.000    \r\n"},
        {"E12.4", {0.125}, "  0.1250E+00\r\n"},
        // an integer value where a real code stands is that number
        {"F6.2", {3}, "  3.00\r\n"},
        // nX: blanks only when something follows on the record
        {"I2, 3X", {1}, " 1\r\n"},
        {"I2, 3X, I2", {1}, " 1\r\n"},
        {"I2, 3X, I2", {1, 2}, " 1    2\r\n"},
        {"I2, 3X, \"end\"", {1}, " 1   end\r\n"},
        // values running out: literal text before the next value code is still written
        {"\"n=\", I2, \" m=\", I2", {4}, "n= 4 m=\r\n"},
        {"\"it\"\"s \", A", {"x"}, "it\"s x\r\n"},
        {"'q', I1", {1}, "q1\r\n"},
        // slash ends a record; a layout with no values still writes its record
        {"I1, /, I1", {1, 2}, "1\r\n2\r\n"},
        {"\"header\"", {}, "header\r\n"},
        // reuse of the last top-level group, with its repeat count
        {"I1, 2(1X, I1)", {1, 2, 3, 4, 5, 6}, "1 2 3\r\n 4 5\r\n 6\r\n"},
        {"I1, 2(I1, 2(I1)), I1", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "12345678\r\n9\r\n"},
        {"2I2", {1, 2, 3}, " 1 2\r\n 3\r\n"},
        // Aw: longer values cut, shorter ones right-aligned with their own blanks
        {"A4", {"abcdef"}, "abcd\r\n"},
        {"A6", {"ab  "}, "  ab  \r\n"},
        {"A", {"ab  "}, "ab  \r\n"},
    };
    for (const write_case& c : cases) {
        std::string got;
        format_record(got, parse_layout(c.layout), c.values);
        EXPECT_EQ(got, c.expected) << "layout " << c.layout;
    }
}

TEST(TextLayoutWrite, ConsoleStyleEndsLinesInLineFeed) {
    std::string got;
    format_record(got, parse_layout("I1, /, I1"), std::vector<field>{1, 2}, true);
    EXPECT_EQ(got, "1\n2\n");
}

// The field that a correctly rounded "%.*f" conversion gives, laid out by the width rules.
std::string reference_fixed(int width, int decimals, double x) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::fabs(x));
    std::string digits = buffer;
    if (decimals == 0) digits += '.';
    if (digits.rfind("0.", 0) == 0 && static_cast<int>(digits.size()) + (x < 0) > width) digits.erase(0, 1);
    if (x < 0) digits.insert(0, "-");
    if (static_cast<int>(digits.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

TEST(TextNumberFormat, FixedPointAgreesWithCorrectRoundingEverywhere) {
    std::mt19937_64 random(20240611);
    std::uniform_int_distribution<int> decimals_of(0, 18);
    std::uniform_int_distribution<int> scale_of(-30, 40);
    std::uniform_int_distribution<long long> numerator(-(1LL << 40), 1LL << 40);
    std::uniform_int_distribution<int> binary_places(0, 24);
    int mismatches = 0;
    for (int k = 0; k < 200000 && mismatches < 20; ++k) {
        const int decimals = decimals_of(random);
        double x;
        if (k % 2 == 0) {
            // exact binary fractions: many of them are exact ties at some number of decimals
            x = std::ldexp(static_cast<double>(numerator(random) % 100000), -binary_places(random));
        } else {
            x = std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(random), scale_of(random));
        }
        const int width = 24 + decimals;
        char field[64];
        format_fixed(field, width, decimals, x);
        const std::string got(field, static_cast<std::size_t>(width));
        const std::string want = reference_fixed(width, decimals, x == 0.0 ? 0.0 : x);
        if (got != want) {
            ++mismatches;
            ADD_FAILURE() << std::hexfloat << x << " F" << width << "." << decimals << " got [" << got << "] want ["
                          << want << "]";
        }
    }
}

TEST(TextNumberFormat, NotFiniteValuesAreNamedNotMistakenForOverflow) {
    char field[12];
    format_fixed(field, 8, 2, std::nan(""));
    EXPECT_EQ(std::string(field, 8), "     NaN");
    format_fixed(field, 8, 2, -INFINITY);
    EXPECT_EQ(std::string(field, 8), "    -Inf");
    char wide[24];
    format_free_real(wide, INFINITY);
    EXPECT_EQ(std::string(wide, 24), std::string(16, ' ') + "Infinity");
}

}  // namespace
