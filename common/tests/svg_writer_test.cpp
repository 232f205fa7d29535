// SVG writer: numbers, escaping of text and attributes, and the root element sized in points.
#include <gtest/gtest.h>

#include "svg_writer.h"

namespace {

TEST(svg_writer, numbers_with_two_decimals_at_most) {
    struct number_case {
        double value;
        const char* text;
    };
    const number_case cases[] = {{12.5, "12.5"}, {3.0, "3"},   {-0.001, "0"},       {1.0 / 3.0, "0.33"},
                                 {-2.675, "-2.67"}, {100.0, "100"}, {0.005001, "0.01"}, {1e300 * 1e300, "0"}};
    for (const number_case& c : cases) EXPECT_EQ(svg_number(c.value), c.text) << c.value;
}

TEST(svg_writer, text_is_escaped_in_content_and_titles) {
    EXPECT_EQ(svg_escape("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &apos;d&apos;&gt;");
    EXPECT_EQ(svg_escape(std::string("x\x01y\tz", 5)), "x?y\tz");
    svg_document doc = svg_begin(200, 100);
    svg_group_begin(doc, "T<1>");
    svg_text(doc, 10, 20, "m&1", {.size = 8, .anchor = "end", .rotate = -90});
    svg_group_end(doc);
    const std::string file = svg_finish(doc, "A & B", "x < y");
    EXPECT_NE(file.find("width=\"200pt\" height=\"100pt\" viewBox=\"0 0 200 100\""), std::string::npos) << file;
    EXPECT_NE(file.find("<title>A &amp; B</title>"), std::string::npos);
    EXPECT_NE(file.find("<desc>x &lt; y</desc>"), std::string::npos);
    EXPECT_NE(file.find("<g><title>T&lt;1&gt;</title>"), std::string::npos);
    EXPECT_NE(file.find("<text x=\"10\" y=\"20\" font-size=\"8\" text-anchor=\"end\" transform=\"rotate(-90 10 20)\">m&amp;1</text>"),
              std::string::npos)
        << file;
}

// Text widths follow the face's metrics: an "i" is narrower than an "m", and the width scales
// with the size (278/1000 of the size for a blank, with the writer's 5% allowance).
TEST(svg_writer, text_widths) {
    EXPECT_LT(svg_text_width("iiii", 10), svg_text_width("mmmm", 10));
    EXPECT_DOUBLE_EQ(svg_text_width("m1", 20), 2 * svg_text_width("m1", 10));
    EXPECT_NEAR(svg_text_width(" ", 10), 1.05 * 2.78, 1e-12);
    EXPECT_NEAR(svg_text_width("\xC3\xA9", 10), 1.05 * 6.0, 1e-12);  // one character of two bytes
}

}  // namespace
