// What an interruption does: unlink every file of the run not yet finished, then _exit.
#include "interrupted_run.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

constexpr int watched_capacity = 512;
// Room for the longest name the record layer opens (256) and the staging suffix.
constexpr std::size_t path_capacity = 320;

// A signal handler may only read memory prepared before it runs: the names live in a fixed
// table, each entry published by an atomic flag set after its name is written. This table is
// the one piece of state of the whole run that a handler must see, hence file-level.
struct watched_file {
    std::atomic<bool> in_use{false};
    char path[path_capacity];
};
watched_file watched[watched_capacity];
std::mutex watched_lock;  // orders the writers; the handler only reads

extern "C" void on_interruption(int signal_number) {
    // async-signal-safe only: atomic loads, unlink, _exit
    for (watched_file& w : watched)
        if (w.in_use.load(std::memory_order_acquire)) ::unlink(w.path);
    ::_exit(128 + signal_number);
}

void install(int signal_number) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = on_interruption;
    ::sigemptyset(&action.sa_mask);
    ::sigaddset(&action.sa_mask, SIGINT);
    ::sigaddset(&action.sa_mask, SIGTERM);
    ::sigaddset(&action.sa_mask, SIGHUP);
    ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void catch_interruptions() {
    static std::once_flag once;
    std::call_once(once, [] {
        install(SIGINT);
        install(SIGTERM);
        install(SIGHUP);
    });
}

int watch_unfinished_file(const std::string& path) {
    if (path.size() >= path_capacity) return -1;
    catch_interruptions();
    std::lock_guard<std::mutex> guard(watched_lock);
    for (int k = 0; k < watched_capacity; ++k) {
        if (watched[k].in_use.load(std::memory_order_relaxed)) continue;
        std::memcpy(watched[k].path, path.c_str(), path.size() + 1);
        watched[k].in_use.store(true, std::memory_order_release);
        return k;
    }
    return -1;
}

void forget_unfinished_file(int place) {
    if (place < 0 || place >= watched_capacity) return;
    std::lock_guard<std::mutex> guard(watched_lock);
    watched[place].in_use.store(false, std::memory_order_release);
}
