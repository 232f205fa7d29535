// Console questions with scripted answers: prompts as free-form lines, answers cut and padded,
// integers by a fixed width, the yes/no loop, and the stops of bad or missing answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console.h"
#include "free_form.h"
#include "text_child.h"

namespace {

struct console_run {
    std::string dir = std::filesystem::canonical(scratch_dir("console")).string();
    ~console_run() { std::filesystem::remove_all(dir); }
};

TEST(TextConsole, AskTextCutsPadsAndKeepsLeadingBlanks) {
    console_run run;
    const child_result r = run_child(run.dir, "run1\r\n  ab\nabcdefghijklmnopq\n\n", [] {
        for (int k = 0; k < 4; ++k) say("[" + ask_text("Stem?", 12) + "]");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              " Stem?\n [run1        ]\n"
              " Stem?\n [  ab        ]\n"
              " Stem?\n [abcdefghijkl]\n"
              " Stem?\n [            ]\n");
}

TEST(TextConsole, AskIntegerReadsItsWidthWithBlanksIgnored) {
    console_run run;
    const child_result r = run_child(run.dir, " 12\n1 2\n\n  -7\n12345678\n", [] {
        for (int k = 0; k < 5; ++k) write_free(console_output(), ask_integer("Number?", 3));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    // "1 2" reads as 12, an empty answer as 0; only 3 columns count: "  -" reads as 0, 12345678 as 123
    EXPECT_EQ(r.out,
              " Number?\n          12\n"
              " Number?\n          12\n"
              " Number?\n           0\n"
              " Number?\n           0\n"
              " Number?\n         123\n");
}

TEST(TextConsole, AskYesNoAsksAgainUntilYOrN) {
    console_run run;
    const child_result r = run_child(run.dir, "x\n\n yes\nY\nn\n", [] {
        write_free(console_output(), ask_yes_no("Again?") ? "yes" : "no");
        write_free(console_output(), ask_yes_no("Again?") ? "yes" : "no");
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              " Again?\n Incorrect input!\n Again?\n Incorrect input!\n Again?\n Incorrect input!\n"
              " Again?\n yes\n Again?\n no\n");
}

TEST(TextConsole, AskIntegerInRangeAsksAgainWithTheRange) {
    console_run run;
    // -3 and 11 are outside 0..10; 99999999999 is a whole number too large for an integer,
    // which is out of range as well rather than no number at all
    const child_result r = run_child(run.dir, "-3\n11\n99999999999\n 7\n", [] {
        write_free(console_output(), ask_integer_in_range("Seed?", 11, "Seed", 0, 10));
    });
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              " Seed?\n Seed must be from 0 to 10\n"
              " Seed?\n Seed must be from 0 to 10\n"
              " Seed?\n Seed must be from 0 to 10\n"
              " Seed?\n           7\n");
    const child_result bad = run_child(run.dir, "1x\n", [] { ask_integer_in_range("Seed?", 11, "Seed", 0, 10); });
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("severe (64): input conversion error, unit 5"), std::string::npos) << bad.err;
}

TEST(TextConsole, BadOrMissingAnswersStop) {
    console_run run;
    child_result r = run_child(run.dir, "1a\n", [] { ask_integer("Number?", 4); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, " Number?\n");
    EXPECT_EQ(r.err, "severe (64): input conversion error, unit 5, file /dev/stdin (line 1, item \"1a\")\n");

    r = run_child(run.dir, "y\n", [] {
        ask_text("Stem?", 12);
        ask_yes_no("More?");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "severe (24): end-of-file during read, unit 5, file /dev/stdin (end of console input)\n");
}

}  // namespace
