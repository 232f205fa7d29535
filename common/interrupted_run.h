// An interrupted run (SIGINT, SIGTERM, SIGHUP) removes the files it had not finished and
// exits with 128 + the signal number, so that nothing it leaves looks complete.
#pragma once
#include <string>

// Installs the handlers (once; a signal the program was started ignoring stays ignored).
void catch_interruptions();

// Puts a file being written on the list removed at an interruption; returns its place on the
// list, -1 when the list is full or the name too long (the file is then left as it is).
int watch_unfinished_file(const std::string& path);
// Takes a finished file off the list (place -1: nothing).
void forget_unfinished_file(int place);
