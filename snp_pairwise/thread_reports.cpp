// Naming of the per-thread report files and their merge, block by block, into the main report.
#include "thread_reports.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "record_layout.h"
#include "stop.h"

// "%03d" pads to at least three digits, so t = 1 gives "001" while t = 1234 keeps all four; 16
// characters hold any int.
std::string thread_file_name(std::string_view stem, int t, std::string_view suffix) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", t);
    std::string tail(digits);
    tail += suffix;
    return file_name(stem, tail);
}

namespace {

void copy_line(out_file* report, std::string_view line) {
    static const record_layout text = parse_layout("A");
    // The line arrives without its '\n'; dropping a trailing CR makes CR LF files copy as the same
    // lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The cut to 500 characters comes before trailing blanks are removed, so blanks left at the
    // cut are removed too.
    if (line.size() > 500) line = line.substr(0, 500);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    write_record(report, text, {line});
}

}  // namespace

void append_thread_report(out_file* report, int unit, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) stop_io(errno == ENOENT ? stop_file_not_found : stop_open_failure, unit, path);
    // A 1 MiB buffer is reused for every read.
    std::vector<char> block(1 << 20);
    std::string partial;   // a line cut by the end of a block
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file);
        if (got == 0) {
            // A read of zero bytes is either end of file or an error; ferror tells them apart, and
            // the file is closed before stopping.
            if (std::ferror(file)) {
                std::fclose(file);
                stop_io(stop_read_error, unit, path);
            }
            break;
        }
        std::string_view rest(block.data(), got);
        // Each complete line in the block is copied; if earlier blocks ended mid-line, partial
        // holds that start and is joined to this block's first piece.
        for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
            if (partial.empty()) {
                copy_line(report, rest.substr(0, end));
            } else {
                partial.append(rest.substr(0, end));
                copy_line(report, partial);
                partial.clear();
            }
            rest.remove_prefix(end + 1);
        }
        // Text after the block's last newline is kept for the next block.
        partial.append(rest);
    }
    // A last line with no final newline is still copied.
    if (!partial.empty()) copy_line(report, partial);
    std::fclose(file);
}
