// Stop messages: the one-line report of a failed open, read or write, and the orderly exit after it.
#include "stop.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

#include "text_files.h"

namespace {

// Only one stop proceeds; a second thread that fails at the same time waits for the exit.
std::mutex& stop_mutex() {
    static std::mutex m;
    return m;
}

std::string fill_in(const char* text, int unit, const std::string& path) {
    std::string out;
    for (const char* c = text; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] == 'd') {
            out += std::to_string(unit);
            ++c;
        } else if (c[0] == '%' && c[1] == 's') {
            out += path;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}

[[noreturn]] void finish(const std::string& line) {
#ifdef SUITE_STOP_THROWS
    close_all_after_stop();
    throw stop_exception(line);
#else
    std::lock_guard<std::mutex> lock(stop_mutex());
    std::string text = line + "\n";
    std::fflush(stdout);
    // The message first, so that it is seen even if completing the files fails.
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(2, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    close_all_after_stop();
    std::fflush(nullptr);
    // Other threads may still be running: leave without running static destructors under them.
    std::_Exit(1);
#endif
}

}  // namespace

const char* stop_text(int code) {
    switch (code) {
    case stop_permission_denied: return "permission to access file denied, unit %d, file %s";
    case stop_end_of_file: return "end-of-file during read, unit %d, file %s";
    case stop_file_not_found: return "file not found, unit %d, file %s";
    case stop_open_failure: return "open failure, unit %d, file %s";
    case stop_write_error: return "error during write, unit %d, file %s";
    case stop_read_error: return "error during read, unit %d, file %s";
    case stop_no_memory: return "insufficient virtual memory";
    case stop_bad_file_name: return "file name specification error, unit %d, file %s";
    case stop_syntax_error: return "list-directed I/O syntax error, unit %d, file %s";
    case stop_conversion_error: return "input conversion error, unit %d, file %s";
    default: return "input/output error, unit %d, file %s";
    }
}

std::string stop_message(int code, int unit, const std::string& path, std::string_view detail) {
    const std::string shown = (!path.empty() && path[0] == '/') ? path : full_path(path);
    std::string line = "severe (" + std::to_string(code) + "): " + fill_in(stop_text(code), unit, shown);
    if (!detail.empty()) {
        line += " (";
        line += detail;
        line += ")";
    }
    return line;
}

void stop_io(int code, int unit, const std::string& path, std::string_view detail) {
    finish(stop_message(code, unit, path, detail));
}

void stop_out_of_memory() { finish("severe (41): insufficient virtual memory"); }

void stop_with_message(std::string_view message) { finish(std::string(message)); }

std::string full_path(const std::string& name) {
    if (name.empty()) return name;
    try {
        return std::filesystem::absolute(std::filesystem::path(name)).lexically_normal().string();
    } catch (...) {
        return name;
    }
}
