// Connected files: opening with the stop rules, whole-file reading, buffered writing in large
// blocks, line reading with CR LF or LF ends, and completing every file at the end or at a stop.
#include "text_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "interrupted_run.h"
#include "stop.h"

namespace {

// Output is written out once this much is pending.
constexpr std::size_t block_size = 1 << 18;
// Longest full path name accepted.
constexpr std::size_t longest_path = 256;

// Every connected file, so that the end of a run and every stop can complete them.
struct unit_registry {
    // Guards both lists and end_hook; each function takes it only around its own list change.
    std::mutex lock;
    // Outputs not yet closed; the console output is never added, so close_all flushes it
    // separately.
    std::vector<out_file*> outputs;
    std::vector<in_file*> inputs;
    bool end_hook = false;
};

unit_registry& registry() {
    static unit_registry r;
    return r;
}

std::mutex& console_lock() {
    static std::mutex m;
    return m;
}

// Repeats write until every byte is out, e.g. 300 bytes as 200 then 100; EINTR retries, while an
// error or a zero-byte write returns false instead of looping forever.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Run at exit; after main's own close_all both lists are empty, so only the console is flushed
// again.
void end_of_run() { close_all(); }

void register_output(out_file* out) {
    unit_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.outputs.push_back(out);
    if (!r.end_hook) {
        r.end_hook = true;
        std::atexit(end_of_run);
    }
}

void register_input(in_file* in) {
    unit_registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.inputs.push_back(in);
}

template <typename T>
void forget(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The checks that come before any open: stop 43 for a name that cannot be a file name.
void check_name(int unit, const std::string& name) {
    // A NUL byte would end the name that c_str hands to open, so the file opened would not be the
    // one named.
    if (name.find('\0') != std::string::npos || full_path(name).size() > longest_path)
        stop_io(stop_bad_file_name, unit, name);
}

// Writes out the pending bytes of a file; false on a write failure (the bytes are dropped).
bool write_pending(out_file* out) {
    if (out->pending.empty()) return true;
    bool ok;
    if (out->console) {
        std::lock_guard<std::mutex> guard(console_lock());
        ok = write_all(1, out->pending.data(), out->pending.size());
    } else {
        ok = out->fd >= 0 && write_all(out->fd, out->pending.data(), out->pending.size());
    }
    // Cleared on failure too, so a later flush or close never writes the same bytes twice.
    out->pending.clear();
    return ok;
}

}  // namespace

// Only trailing blanks go: stem "run  " with ".loc" gives "run.loc", while leading and inner
// blanks stay.
std::string file_name(std::string_view stem, std::string_view suffix) {
    std::size_t end = stem.size();
    while (end > 0 && stem[end - 1] == ' ') --end;
    std::string name(stem.substr(0, end));
    name += suffix;
    return name;
}

in_file* open_input(int unit, const std::string& name) {
    catch_interruptions();
    check_name(unit, name);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // ENOENT and ENOTDIR read as a missing file, EACCES and EPERM as a permission stop, and
        // any other errno reaches the general open failure below.
        if (err == ENOENT || err == ENOTDIR) stop_io(stop_file_not_found, unit, name);
        if (err == EACCES || err == EPERM) stop_io(stop_permission_denied, unit, name);
        if (err == ENAMETOOLONG) stop_io(stop_bad_file_name, unit, name);
        stop_io(stop_open_failure, unit, name);
    }
    struct stat info {};
    // A directory can be opened read-only, so it is rejected here instead of failing later in
    // read; an fstat failure is treated the same.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        stop_io(stop_open_failure, unit, name);
    }
    auto* in = new in_file;
    in->unit = unit;
    in->path = name;
    // Reserving the file size plus one lets the first resize take the reserved capacity, so a
    // 100000-byte file arrives in one read of 100000; the loop then grows once more before read
    // returns 0.
    if (S_ISREG(info.st_mode) && info.st_size > 0) in->data.reserve(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
        if (in->data.size() - used < 65536) in->data.resize(std::max<std::size_t>(used + 65536, in->data.capacity()));
        const ssize_t n = ::read(fd, in->data.data() + used, in->data.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            stop_io(stop_read_error, unit, name);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    in->data.resize(used);
    ::close(fd);
    register_input(in);
    return in;
}

out_file* open_output(int unit, const std::string& name) {
    check_name(unit, name);
    // on the list before it exists, so that no interruption can leave it behind
    const int watched = watch_unfinished_file(name);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int err = errno;
        // Dropped before stopping, so the stop does not treat a file this call never created, such
        // as an existing read-only one, as unfinished.
        forget_unfinished_file(watched);
        if (err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY) stop_io(stop_permission_denied, unit, name);
        if (err == ENAMETOOLONG) stop_io(stop_bad_file_name, unit, name);
        stop_io(stop_open_failure, unit, name);
    }
    auto* out = new out_file;
    out->unit = unit;
    out->path = name;
    out->fd = fd;
    out->watched = watched;
    out->pending.reserve(block_size + 4096);
    register_output(out);
    return out;
}

// The final name is checked first, then the file is opened as name plus ".incomplete" ("run.out"
// is written as "run.out.incomplete"); close_output renames it because final_path is set.
out_file* open_output_staged(int unit, const std::string& name) {
    check_name(unit, name);
    out_file* out = open_output(unit, name + ".incomplete");
    out->final_path = name;
    return out;
}

out_file* console_output() {
    // Built once on first call and never registered; close_output only flushes it.
    static out_file console = [] {
        out_file c;
        c.unit = 6;
        c.path = "/dev/stdout";
        c.fd = 1;
        c.console = true;
        catch_interruptions();
        return c;
    }();
    return &console;
}

in_file* console_input() {
    static in_file console = [] {
        in_file c;
        c.unit = 5;
        c.path = "/dev/stdin";
        c.console = true;
        return c;
    }();
    return &console;
}

bool read_line(in_file* in, std::string_view& line) {
    if (in->console) {
        // keep only unread bytes, then read standard input until a whole line is there
        if (in->pos > 0) {
            // Drops the line returned last time, which invalidates the view handed out then; a
            // line's view stays valid only until the next read_line on the same input.
            in->data.erase(0, in->pos);
            in->pos = 0;
        }
        std::size_t searched = 0;
        for (;;) {
            const std::size_t nl = in->data.find('\n', searched);
            if (nl != std::string::npos) {
                std::size_t end = nl;
                if (end > 0 && in->data[end - 1] == '\r') --end;
                line = std::string_view(in->data.data(), end);
                in->pos = nl + 1;
                ++in->line_number;
                return true;
            }
            searched = in->data.size();
            if (in->at_end) break;
            char chunk[4096];
            const ssize_t n = ::read(0, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                in->at_end = true;
                break;
            }
            in->data.append(chunk, static_cast<std::size_t>(n));
        }
        // An unterminated last piece is still returned as a line: "abc" without LF gives "abc",
        // and the next call erases it and returns false.
        if (in->data.empty()) return false;
        std::size_t end = in->data.size();
        if (in->data[end - 1] == '\r') --end;
        line = std::string_view(in->data.data(), end);
        in->pos = in->data.size();
        ++in->line_number;
        return true;
    }
    const std::size_t size = in->data.size();
    // For files, pos at or past the end gives false; an empty file never returns a line, so
    // line_number stays 0.
    if (in->pos >= size) return false;
    const char* start = in->data.data() + in->pos;
    const void* found = std::memchr(start, '\n', size - in->pos);
    std::size_t len;
    if (found != nullptr) {
        len = static_cast<std::size_t>(static_cast<const char*>(found) - start);
        // Skips past the LF: for data a, CR, LF, b the first call gives "a" with pos 3, the second
        // "b" with pos 4, the third false.
        in->pos += len + 1;
    } else {
        len = size - in->pos;
        in->pos = size;
    }
    if (len > 0 && start[len - 1] == '\r') --len;
    line = std::string_view(start, len);
    ++in->line_number;
    return true;
}

void write_console(std::string_view text) {
    std::lock_guard<std::mutex> guard(console_lock());
    // std::_Exit skips the std::atexit handlers, so end_of_run and every pending file are left as
    // they are.
    if (!write_all(1, text.data(), text.size())) {
        // the console cannot be written: report once on standard error and stop
        static const char message[] = "severe (38): error during write, unit 6, file /dev/stdout\n";
        (void)!::write(2, message, sizeof message - 1);
        std::_Exit(1);
    }
}

void end_record(out_file* out) {
    if (out->console) {
        out->pending += '\n';
        std::string text;
        // The pending text is moved out first, so out->pending is empty before the write.
        text.swap(out->pending);
        write_console(text);
        return;
    }
    out->pending += "\r\n";
    if (out->pending.size() >= block_size) flush_output(out);
}

void flush_if_large(out_file* out) {
    if (out->pending.size() >= block_size) flush_output(out);
}

void flush_output(out_file* out) {
    if (!write_pending(out)) stop_io(stop_write_error, out->unit, out->path);
}

void close_output(out_file* out) {
    if (out == nullptr) return;
    if (out->console) {
        flush_output(out);
        return;
    }
    {
        unit_registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        // Taken off the registry before any write, so a stop raised below does not write, close or
        // delete this file a second time, and close_all's loop moves on to the next file.
        forget(r.outputs, out);
    }
    const bool ok = write_pending(out);
    const int fd = out->fd;
    out->fd = -1;
    const bool closed = fd < 0 || ::close(fd) == 0;
    const int unit = out->unit;
    const std::string path = out->path;
    const std::string final_path = out->final_path;
    const int watched = out->watched;
    delete out;
    if (!ok || !closed) {
        // Only a staged file's temporary copy is removed; an ordinary output keeps whatever
        // reached it.
        if (!final_path.empty()) ::unlink(path.c_str());
        stop_io(stop_write_error, unit, final_path.empty() ? path : final_path);
    }
    if (!final_path.empty() && ::rename(path.c_str(), final_path.c_str()) != 0) {
        ::unlink(path.c_str());
        stop_io(stop_write_error, unit, final_path);
    }
    // complete under its own name: an interruption from now on leaves it
    forget_unfinished_file(watched);
}

void close_input(in_file* in) {
    if (in == nullptr || in->console) return;
    {
        unit_registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        forget(r.inputs, in);
    }
    delete in;
}

void close_all() {
    unit_registry& r = registry();
    // The lock is released before close_output, which takes the same non-recursive std::mutex
    // itself; each pass takes the current front because close_output removes it.
    for (;;) {
        out_file* out = nullptr;
        {
            std::lock_guard<std::mutex> guard(r.lock);
            if (r.outputs.empty()) break;
            out = r.outputs.front();
        }
        // a failure stops the run; the files not yet completed are completed by the stop
        close_output(out);
    }
    std::vector<in_file*> inputs;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        inputs.swap(r.inputs);
    }
    for (in_file* in : inputs) delete in;
    flush_output(console_output());
}

void close_all_after_stop() {
    unit_registry& r = registry();
    std::vector<out_file*> outputs;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        // Emptied at once under the lock, so nothing else finds these files on the list again.
        outputs.swap(r.outputs);
    }
    for (out_file* out : outputs) {
        write_pending(out);
        if (out->fd >= 0) ::close(out->fd);
        out->fd = -1;
        // A staged file's temporary copy is removed, so no name is left looking complete; an
        // ordinary output stays with what it got.
        if (!out->final_path.empty()) ::unlink(out->path.c_str());
        forget_unfinished_file(out->watched);
    }
    write_pending(console_output());
#ifdef SUITE_STOP_THROWS
    // the run is over but the process goes on: release what the run held
    std::vector<in_file*> inputs;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        inputs.swap(r.inputs);
    }
    for (in_file* in : inputs) delete in;
    for (out_file* out : outputs) delete out;
#endif
}
