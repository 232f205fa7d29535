// Checks on the counts in a file header against what the rest of the file can hold and what
// the machine can allocate.
#include "header_counts.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "stop.h"

namespace {

// What the unread rest of a file can supply.
struct file_rest {
    double bytes = 0;
    double lines = 0;            // every line, blank or not
    double nonblank_lines = 0;   // lines holding more than blanks and tabs (a CR counts as more)
    double repeated_items = 0;   // sum of the r of every r*c (or r*) that could stand in it
    double slashes = 0;          // each may end one read before its items are filled
};

file_rest measure_rest(const in_file* in) {
    file_rest rest;
    const std::string& d = in->data;
    std::size_t i = in->pos < d.size() ? in->pos : d.size();
    rest.bytes = static_cast<double>(d.size() - i);
    bool line_open = false, line_nonblank = false;
    for (; i < d.size(); ++i) {
        const char c = d[i];
        if (c == '\n') {
            rest.lines += 1;
            if (line_nonblank) rest.nonblank_lines += 1;
            line_open = line_nonblank = false;
            continue;
        }
        line_open = true;
        if (c != ' ' && c != '\t') line_nonblank = true;
        if (c == '/') rest.slashes += 1;
        if (c == '*') {
            // The digits just before the star are a repeat count.
            double r = 0, scale = 1;
            for (std::size_t j = i; j > in->pos && std::isdigit(static_cast<unsigned char>(d[j - 1])); --j) {
                r += (d[j - 1] - '0') * scale;
                scale *= 10;
            }
            rest.repeated_items += r;
        }
    }
    if (line_open) {
        rest.lines += 1;
        if (line_nonblank) rest.nonblank_lines += 1;
    }
    return rest;
}

// Memory the machine can give without swapping or killing processes: the kernel's own
// estimate of available memory, or all of physical memory when that is not known.
double machine_memory() {
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char key[64];
        double kib = 0;
        while (std::fscanf(f, "%63s %lf kB", key, &kib) == 2) {
            if (std::strcmp(key, "MemAvailable:") == 0) {
                std::fclose(f);
                return kib * 1024.0;
            }
        }
        std::fclose(f);
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) return 1e18;
    return static_cast<double>(pages) * static_cast<double>(page_size);
}

}  // namespace

void check_header_counts(const in_file* in, const header_promise& promise) {
    const std::string where = "line " + std::to_string(in->line_number) + ", ";
    for (long long count : promise.counts) {
        if (count < 0)
            stop_io(stop_end_of_file, in->unit, in->path,
                    where + "the header holds the negative count " + std::to_string(count));
    }
    const file_rest rest = measure_rest(in);
    // Every free-form item takes at least one byte of its own (a character or a comma),
    // unless an r*c stands for it; each read starts on a line of its own; a slash ends one
    // read early, so only the reads that no slash can cut need all their items.
    const bool too_few_lines =
        promise.free_reads > rest.nonblank_lines || promise.fixed_records > rest.lines;
    const double items_available = rest.bytes + rest.repeated_items;
    const double whole_reads = promise.free_reads - rest.slashes;
    const bool too_few_items = rest.slashes == 0 ? promise.free_items > items_available
                                                 : whole_reads > 0 && whole_reads * promise.smallest_read > items_available;
    if (too_few_lines || too_few_items)
        stop_io(stop_end_of_file, in->unit, in->path,
                where + "the header promises " + promise.meaning + ", more than the file holds");
    if (promise.array_bytes > machine_memory()) stop_out_of_memory();
}
