// Wall and processor seconds of a benchmark's steps, and the machine's load average (the
// machine may be shared, so a figure is read beside it).
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

inline double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Processor time of the whole process (all threads).
inline double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + 1e-9 * t.tv_nsec;
}
inline double load_average() {
    double load[1] = {0.0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// Prints the seconds since it was made, or since its last report, under a step's name.
struct stopwatch {
    double wall = wall_seconds(), cpu = cpu_seconds();
    void report(const char* step) {
        const double w = wall_seconds(), c = cpu_seconds();
        std::printf("%-34s %8.2f s wall  %8.2f s processor\n", step, w - wall, c - cpu);
        std::fflush(stdout);
        wall = w;
        cpu = c;
    }
};
