// Files and stops: names, opens and their failures, line ends, buffered output that survives a
// stop, write failures, and several threads writing their own files and console lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "free_form.h"
#include "record_layout.h"
#include "stop.h"
#include "text_child.h"
#include "text_files.h"

namespace {

// Expected stop messages put this path in front of the file name, so it is resolved with canonical
// to match the paths the stops report.
std::string fresh_dir(const std::string& tag) { return std::filesystem::canonical(scratch_dir(tag)).string(); }

// Only trailing blanks of the stem are dropped. Leading and inner blanks stay, an all-blank stem
// leaves just the suffix, the suffix is appended as given with no dot added, and a 60-character
// stem is not cut.
TEST(TextFiles, FileNameDropsTrailingBlanksAndKeepsEverythingElse) {
    EXPECT_EQ(file_name("run1        ", ".SNPloc"), "run1.SNPloc");
    EXPECT_EQ(file_name(" a b  ", ".qmm"), " a b.qmm");
    EXPECT_EQ(file_name("            ", ".loc"), ".loc");
    EXPECT_EQ(file_name("A_B", "qmm_add.out"), "A_Bqmm_add.out");
    const std::string long_stem(60, 'x');
    EXPECT_EQ(file_name(long_stem, ".SNPfullout"), long_stem + ".SNPfullout");
}

TEST(TextFiles, ReadLineTakesCrLfAndLfAndALastLineWithoutEnd) {
    const std::string dir = fresh_dir("lines");
    spill(dir + "/in.txt", "first\r\nsecond\n\r\nlast");
    // The bare name in.txt opens from the directory handed to run_child, which is where spill put
    // the file.
    const child_result r = run_child(dir, "", [] {
        in_file* in = open_input(3, "in.txt");
        std::string_view line;
        while (read_line(in, line)) write_free(console_output(), "[", std::string(line), "]");
    });
    EXPECT_EQ(r.status, 0);
    // Each console line starts with one blank. The lone CR LF gives the empty third line, and the
    // last line is still read though it has no line end.
    EXPECT_EQ(r.out, " [first]\n [second]\n []\n [last]\n");
    std::filesystem::remove_all(dir);
}

TEST(TextFiles, OutputLinesEndInCrLfAndStayWhenTheRunStops) {
    const std::string dir = fresh_dir("stop");
    // A stop keeps what was written before it. The records already in result.out are on disk after
    // open_input fails, and the slash in the layout puts 5 and 0.50 on separate records.
    const child_result r = run_child(dir, "", [] {
        out_file* out = open_output(7, "result.out");
        // A free-form integer takes 12 right-aligned columns after the text item.
        write_free(out, "Linkage group ", 3);
        write_record(out, parse_layout("I3, /, F6.2"), {5, 0.5});
        open_input(3, "missing.SNPloc");
        // Never reached, because the failed open above ends the child with status 1.
        write_free(out, "never written");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "severe (29): file not found, unit 3, file " + dir + "/missing.SNPloc\n");
    EXPECT_EQ(slurp(dir + "/result.out"), " Linkage group            3\r\n  5\r\n  0.50\r\n");
    std::filesystem::remove_all(dir);
}

TEST(TextFiles, FilesAreCompletedAtTheEndEvenWithoutCloseAll) {
    const std::string dir = fresh_dir("atexit");
    const child_result r = run_child(dir, "", [] {
        out_file* out = open_output(7, "a.out");
        write_free(out, 1);
        std::exit(0);  // the end of main, without a call of close_all
    });
    EXPECT_EQ(r.status, 0);
    // Without close_all the record of 1 is still completed at exit, in the same 12-column field
    // ended by CR LF.
    EXPECT_EQ(slurp(dir + "/a.out"), "           1\r\n");
    std::filesystem::remove_all(dir);
}

TEST(TextFiles, OpenFailuresStopWithTheirNumbers) {
    const std::string dir = fresh_dir("open");
    std::filesystem::create_directory(dir + "/folder");
    // The read-only mode below makes opening this file for output stop with 9. The 0000 mode of
    // secret.loc does the same for input, but only for a user that is not root.
    spill(dir + "/locked.out", "old");
    ::chmod((dir + "/locked.out").c_str(), 0444);
    spill(dir + "/secret.loc", "1");
    ::chmod((dir + "/secret.loc").c_str(), 0000);
    // A 260-character name stops with 43, a file name specification error, not with file not
    // found.
    const std::string long_name(260, 'n');
    // Each case pairs an open that must stop with its exact message. needs_permissions marks the
    // two that fail only for a user that is not root.
    struct {
        std::function<void()> open;
        std::string message;
        bool needs_permissions;
    } cases[] = {
        {[] { open_input(3, ".SNPloc"); }, "severe (29): file not found, unit 3, file " + dir + "/.SNPloc", false},
        {[] { open_input(3, "folder"); }, "severe (30): open failure, unit 3, file " + dir + "/folder", false},
        {[] { open_output(7, "folder"); }, "severe (30): open failure, unit 7, file " + dir + "/folder", false},
        {[] { open_output(8, "no_such_folder/x.out"); },
         "severe (30): open failure, unit 8, file " + dir + "/no_such_folder/x.out", false},
        {[&] { open_input(3, long_name); },
         "severe (43): file name specification error, unit 3, file " + dir + "/" + long_name, false},
        // reading the process's own memory from address 0 is refused by the device: a read error
        {[] { open_input(4, "/proc/self/mem"); }, "severe (39): error during read, unit 4, file /proc/self/mem", false},
        {[] { open_output(7, "locked.out"); },
         "severe (9): permission to access file denied, unit 7, file " + dir + "/locked.out", true},
        {[] { open_input(3, "secret.loc"); },
         "severe (9): permission to access file denied, unit 3, file " + dir + "/secret.loc", true},
    };
    ::chmod(dir.c_str(), 0755);
    // Each case runs in its own child because every one ends the process with status 1. The 0755
    // mode set on the directory just before lets the unprivileged user enter it, so the denials
    // come from the files' own modes.
    for (const auto& c : cases) {
        const child_result r = run_child(dir, "", [&] {
            // root opens anything: check permissions as an ordinary user
            if (c.needs_permissions && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(98);
            c.open();
        });
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_EQ(r.err, c.message + "\n");
    }
    ::chmod((dir + "/secret.loc").c_str(), 0644);
    std::filesystem::remove_all(dir);
}

TEST(TextFiles, WriteFailureStopsWith38) {
    // Every write to this device fails, so the output can never reach it.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string dir = fresh_dir("full");
    const child_result r = run_child(dir, "", [] {
        // An absolute name is used and reported as given, not joined to the run directory.
        out_file* out = open_output(7, "/dev/full");
        write_free(out, "a record");
        // By the time close_all has completed the file, the failed write has stopped the run with
        // 38, naming unit 7.
        close_all();
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "severe (38): error during write, unit 7, file /dev/full\n");
    std::filesystem::remove_all(dir);
}

TEST(TextFiles, ThreadsWriteTheirOwnFilesAndWholeConsoleLines) {
    const std::string dir = fresh_dir("threads");
    constexpr int threads = 4;
    constexpr int records = 20000;
    const child_result r = run_child(dir, "", [] {
        // Static, so the capture-free worker lambdas can name it; the threads only read it.
        static const record_layout layout = parse_layout("I6, 2X, F8.4");
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t] {
                // Each thread owns its unit number and file, so only the console is shared between
                // threads.
                out_file* out = open_output(20 + t, "part" + std::to_string(t) + ".out");
                for (int k = 0; k < records; ++k) {
                    write_record(out, layout, {k, 0.5 * t});
                    // Records 0, 1000, …, 19000 also go to the console, which gives 20 lines per
                    // thread.
                    if (k % 1000 == 0) write_free(console_output(), "thread ", t, " record ", k);
                }
            });
        }
        // All workers are joined before the child returns, so every file is complete when the
        // parent reads it.
        for (std::thread& w : workers) w.join();
    });
    ASSERT_EQ(r.status, 0) << r.err;
    for (int t = 0; t < threads; ++t) {
        std::string want;
        // The expected file is the same 20000 records formatted in the parent, so a lost, doubled
        // or torn record shows as a mismatch.
        for (int k = 0; k < records; ++k) format_record(want, parse_layout("I6, 2X, F8.4"), std::vector<field>{k, 0.5 * t});
        EXPECT_EQ(slurp(dir + "/part" + std::to_string(t) + ".out"), want) << "thread " << t;
    }
    // every console line whole: 4 x 20 lines, each exactly as one record writes it
    std::set<std::string> lines;
    std::size_t start = 0;
    int count = 0;
    while (start < r.out.size()) {
        const std::size_t end = r.out.find('\n', start);
        lines.insert(r.out.substr(start, end - start));
        start = end + 1;
        ++count;
    }
    // 80 lines in all: 4 threads times 20000 / 1000.
    EXPECT_EQ(count, threads * records / 1000);
    for (int t = 0; t < threads; ++t)
        for (int k = 0; k < records; k += 1000) {
            std::string one;
            format_free(one, "thread ", t, " record ", k);
            // one ends in a two-character line end that the console lines, split on line feed,
            // don't carry. With the count of 80, finding each of the 80 distinct lines once means
            // no line was torn or merged.
            EXPECT_EQ(lines.count(one.substr(0, one.size() - 2)), 1u) << one;
        }
    std::filesystem::remove_all(dir);
}

TEST(TextStops, MessagesOfTheTable) {
    // The detail argument appears in parentheses after the file name. Without it, as in the next
    // two cases, the message ends at the file name.
    EXPECT_EQ(stop_message(59, 3, "/data/run1.SNPloc", "line 18, item \"0.5x\""),
              "severe (59): list-directed I/O syntax error, unit 3, file /data/run1.SNPloc (line 18, item \"0.5x\")");
    EXPECT_EQ(stop_message(24, 5, "/dev/stdin"), "severe (24): end-of-file during read, unit 5, file /dev/stdin");
    EXPECT_EQ(stop_message(39, 4, "/d/x.qua"), "severe (39): error during read, unit 4, file /d/x.qua");
    const std::string dir = fresh_dir("memory");
    // Running out of memory stops with 41 and names no unit or file.
    const child_result r = run_child(dir, "", [] { stop_out_of_memory(); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "severe (41): insufficient virtual memory\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
