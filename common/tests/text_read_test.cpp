// Reading: free-form items (separators, null items, slash, repeat counts, quotes, exponents,
// reads over several lines) and fixed-layout fields, with the stops of unreadable input.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "free_form.h"
#include "record_layout.h"
#include "text_child.h"
#include "text_files.h"

namespace {

in_file text_input(const std::string& data) {
    in_file in;
    in.unit = 3;
    in.path = "/data/run1.SNPloc";
    in.data = data;
    return in;
}

// The line after a read: where the next read starts.
std::string next_line_of(in_file& in) {
    std::string_view line;
    return read_line(&in, line) ? std::string(line) : std::string("<end>");
}

struct int_read_case {
    const char* input;
    std::vector<int> expected;  // three values read, each starting as 7, 8, 9
    const char* next_line;      // the line where the next read starts
};

TEST(TextFreeRead, IntegerItemsSeparatorsNullsSlashRepeats) {
    const std::vector<int_read_case> cases = {
        {"1 2 3\nnext\n", {1, 2, 3}, "next"},
        {"1 2\n3 4\nnext\n", {1, 2, 3}, "next"},  // the read spans lines, the 4 is skipped
        {"1,2 , 3\nnext", {1, 2, 3}, "next"},
        {"1\t2\t\t3\nnext", {1, 2, 3}, "next"},
        {"\n   \n1 2 3\nnext", {1, 2, 3}, "next"},  // blank lines count for nothing
        {"1\r\n2\r\n3\r\nnext\r\n", {1, 2, 3}, "next"},
        {"1,,3\nnext", {1, 8, 3}, "next"},  // two commas: a null item keeps the value
        {",2,3\nnext", {7, 2, 3}, "next"},  // a comma at the start: a null item
        {"1,\n,3\nnext", {1, 8, 3}, "next"},
        {"1\n,2 3\nnext", {1, 2, 3}, "next"},  // a comma after a line end is only a separator
        {"1 / 5\nnext", {1, 8, 9}, "next"},    // slash: the rest keep their values
        {"/\nnext", {7, 8, 9}, "next"},
        {"3*0\nnext", {0, 0, 0}, "next"},
        {"2*5 6\nnext", {5, 5, 6}, "next"},
        {"2* 6\nnext", {7, 8, 6}, "next"},  // r* alone: r null items
        {"1 2*\nnext", {1, 8, 9}, "next"},
        {"+4 -5 -0\nnext", {4, -5, 0}, "next"},
        {"2147483647 -2147483648 0\n", {2147483647, -2147483648, 0}, "<end>"},
        {"1 2 3", {1, 2, 3}, "<end>"},  // last line without a line end
    };
    for (const int_read_case& c : cases) {
        in_file in = text_input(c.input);
        int a = 7, b = 8, d = 9;
        read_free(&in, a, b, d);
        EXPECT_EQ((std::vector<int>{a, b, d}), c.expected) << "input [" << c.input << "]";
        EXPECT_EQ(next_line_of(in), c.next_line) << "input [" << c.input << "]";
    }
}

TEST(TextFreeRead, RealAndTextItems) {
    in_file in = text_input("1.5 15E-1 1.5D0 -3.25d+1 .5 2 1e400\n"
                            "'a b, c' \"it\"\"s\" plain abcdef ab 2*'x y'\n");
    double r[7] = {};
    read_free(&in, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
    EXPECT_EQ(r[0], 1.5);
    EXPECT_EQ(r[1], 1.5);
    EXPECT_EQ(r[2], 1.5);
    EXPECT_EQ(r[3], -32.5);
    EXPECT_EQ(r[4], 0.5);
    EXPECT_EQ(r[5], 2.0);  // an integer where a real is expected
    EXPECT_TRUE(std::isinf(r[6]));
    std::string t[7];
    read_free(&in, text_ref{&t[0], 8}, text_ref{&t[1], 4}, text_ref{&t[2], 5}, text_ref{&t[3], 3},
              text_ref{&t[4], 3}, text_ref{&t[5], 3}, text_ref{&t[6], 4});
    EXPECT_EQ(t[0], "a b, c  ");
    EXPECT_EQ(t[1], "it\"s");
    EXPECT_EQ(t[2], "plain");
    EXPECT_EQ(t[3], "abc");  // cut to the declared length
    EXPECT_EQ(t[4], "ab ");  // padded
    EXPECT_EQ(t[5], "x y");
    EXPECT_EQ(t[6], "x y ");
}

TEST(TextFreeRead, ReadWithoutValuesSkipsOneLine) {
    in_file in = text_input("header line\n5\n");
    read_free(&in);
    int v = 0;
    read_free(&in, v);
    EXPECT_EQ(v, 5);
}

struct fixed_read_case {
    const char* layout;
    const char* input;
    std::vector<double> expected;  // every target is a double except where the layout has I
};

TEST(TextFixedRead, NumericFieldsBlanksImpliedDecimalsShortLines) {
    const record_layout two_ints = parse_layout("I3, I3, I3");
    struct {
        const char* input;
        std::vector<int> expected;
    } int_cases[] = {
        {"  1  2  3", {1, 2, 3}},
        {"1 2 3    ", {12, 3, 0}},  // blanks inside a field are ignored
        {"  5", {5, 0, 0}},         // a short line reads as padded with blanks
        {"", {0, 0, 0}},
        {" -4+12  0xyz", {-4, 12, 0}},  // characters beyond the layout are ignored
        {"  1\r", {1, 0, 0}},
    };
    for (const auto& c : int_cases) {
        in_file in = text_input(std::string(c.input) + "\n");
        int a = 7, b = 8, d = 9;
        ASSERT_TRUE(read_record(&in, two_ints, {&a, &b, &d}));
        EXPECT_EQ((std::vector<int>{a, b, d}), c.expected) << "input [" << c.input << "]";
    }

    const std::vector<fixed_read_case> real_cases = {
        {"F6.2", "  1234", {12.34}},
        {"F6.2", " 12.5 ", {12.5}},
        {"F6.2", "1 2 34", {12.34}},
        {"F8.2", "  1.5E2 ", {150.0}},
        {"F8.2", "  1.5D-1", {0.15}},
        {"F8.2", "   15+1", {1.5}},  // implied decimals, then the exponent
        {"F6.2", "      ", {0.0}},
        {"E10.3", "  -2.5e-3", {-0.0025}},
        {"F4.1, 2X, F4.1", "12.5xx 3.5", {12.5, 3.5}},
        {"F3.0, /, F3.0", "1.5\n2.5", {1.5, 2.5}},
    };
    for (const fixed_read_case& c : real_cases) {
        in_file in = text_input(std::string(c.input) + "\n");
        std::vector<double> got(c.expected.size(), -1.0);
        std::vector<field_target> targets;
        for (double& g : got) targets.emplace_back(&g);
        ASSERT_TRUE(read_record(&in, parse_layout(c.layout), targets));
        EXPECT_EQ(got, c.expected) << c.layout << " input [" << c.input << "]";
    }
}

TEST(TextFixedRead, TextFieldsAndEndOfFile) {
    in_file in = text_input("abcdeXY\r\nab\n");
    std::string wide, narrow;
    ASSERT_TRUE(read_record(&in, parse_layout("A5, A2"), {field_target(&wide, 3), field_target(&narrow, 4)}));
    EXPECT_EQ(wide, "cde");     // a wider field keeps its rightmost characters
    EXPECT_EQ(narrow, "XY  ");  // a narrower one is padded
    std::string whole;
    ASSERT_TRUE(read_record(&in, parse_layout("A"), {field_target(&whole, 4)}));
    EXPECT_EQ(whole, "ab  ");
    EXPECT_FALSE(read_record(&in, parse_layout("A"), {field_target(&whole, 4)}, true));
}

struct stop_case {
    const char* input;
    std::function<void(in_file*)> read;
    const char* message;
};

TEST(TextReadStops, UnreadableItemsAndEarlyEndSayWhere) {
    const std::string dir = std::filesystem::canonical(scratch_dir("read")).string();
    const std::string path = dir + "/run1.SNPloc";
    const std::vector<stop_case> cases = {
        {"3 2\n0.5x 1\n",
         [](in_file* in) {
             int a, b;
             double c;
             read_free(in, a, b);
             read_free(in, c);
         },
         "severe (59): list-directed I/O syntax error, unit 3, file %P (line 2, item \"0.5x\")"},
        {"1 x 3\n", [](in_file* in) { int a, b; read_free(in, a, b); },
         "severe (59): list-directed I/O syntax error, unit 3, file %P (line 1, item \"x\")"},
        {"2147483648\n", [](in_file* in) { int a; read_free(in, a); },
         "severe (59): list-directed I/O syntax error, unit 3, file %P (line 1, item \"2147483648\")"},
        {"1.0\n", [](in_file* in) { int a; read_free(in, a); },
         "severe (59): list-directed I/O syntax error, unit 3, file %P (line 1, item \"1.0\")"},
        {"1 2\n3\n", [](in_file* in) { int a, b, c, d; read_free(in, a, b, c, d); },
         "severe (24): end-of-file during read, unit 3, file %P (the file ends after line 2)"},
        {"", [](in_file* in) { int a; read_free(in, a); },
         "severe (24): end-of-file during read, unit 3, file %P (the file is empty)"},
        {"1\n", [](in_file* in) { int a; read_record(in, parse_layout("I3, /, I3"), {&a, &a}); },
         "severe (24): end-of-file during read, unit 3, file %P (the file ends after line 1)"},
        {"\n 1x3\n", [](in_file* in) { int a; read_free(in); read_record(in, parse_layout("I4"), {&a}); },
         "severe (64): input conversion error, unit 3, file %P (line 2, item \"1x3\")"},
        {" 1.5\n", [](in_file* in) { int a; read_record(in, parse_layout("I4"), {&a}); },
         "severe (64): input conversion error, unit 3, file %P (line 1, item \"1.5\")"},
    };
    for (const stop_case& c : cases) {
        spill(path, c.input);
        const child_result r = run_child(dir, "", [&] { c.read(open_input(3, "run1.SNPloc")); });
        std::string want = c.message;
        want.replace(want.find("%P"), 2, path);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, want + "\n");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
