// Test helper: runs a piece of the text layer in a child process with a given console input,
// and returns its exit status, console output and error output (stops end the process).
#pragma once
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "run_program.h"
#include "stop.h"
#include "text_files.h"

struct child_result {
    int status = -1;  // exit status, or -1 if the child did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spill(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A fresh empty folder for one test, removed when the test process ends.
inline std::string scratch_dir(const std::string& tag) { return make_temp_dir("text_" + tag); }

// Runs body() in a child whose working folder is `dir`, standard input holds `console_input`;
// the child ends as the programs do: close_all and exit status 0 when body returns.
inline child_result run_child(const std::string& dir, const std::string& console_input,
                              const std::function<void()>& body) {
    const std::string in_path = dir + "/.child_stdin";
    const std::string out_path = dir + "/.child_stdout";
    const std::string err_path = dir + "/.child_stderr";
    spill(in_path, console_input);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(in_path.c_str(), O_RDONLY);
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (::chdir(dir.c_str()) != 0) std::_Exit(99);
        try {
            body();
            close_all();
        } catch (const std::exception& e) {  // builds where a stop throws
            std::fprintf(stderr, "%s\n", e.what());
            std::fflush(stderr);
            close_all_after_stop();
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    child_result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out_path);
    r.err = slurp(err_path);
    return r;
}
