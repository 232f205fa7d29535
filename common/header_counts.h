// Checks on the counts in a file header, made before any array is sized from them, so that a
// damaged or hostile header stops the run with a message instead of exhausting the machine.
#pragma once
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <string>
#include "stop.h"
#include "text_files.h"

// What the counts of a header promise about the rest of the file (after the header).
struct header_promise {
    std::initializer_list<long long> counts;  // every count read from the header
    double free_reads = 0;     // free-form reads still to come: each needs a non-blank line
    double free_items = 0;     // items those reads take in all
    double smallest_read = 0;  // items of the smallest of those reads
    double fixed_records = 0;  // fixed-layout records still to come: a line each
    double array_bytes = 0;    // memory of the arrays sized from the counts
    std::string meaning;       // what the counts promise, e.g. "4 markers of 50 scores"
};

// Stops with message 24 when a count is negative or the rest of the file cannot hold what
// the counts promise, and with message 41 when the arrays would not fit in the machine's
// available memory. Items written as r*c and reads ended early by a slash (at most one read
// per slash) are allowed for, so that no file the readers could read whole is refused.
void check_header_counts(const in_file* in, const header_promise& promise);

// Runs an allocation, turning a failure into message 41.
template <typename Allocate>
void allocate_or_stop(Allocate&& allocate) {
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        stop_out_of_memory();
    } catch (const std::length_error&) {
        stop_out_of_memory();
    }
}
