// Test support: runs a built program with scripted console input and captures its output.
#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

run_result run_program(const std::string& bin_dir, const std::string& program, const std::string& workdir,
                       const std::string& console_input, const std::vector<std::string>& env,
                       int timeout_seconds) {
    return run_program_with_arguments(bin_dir, program, workdir, {}, console_input, env, timeout_seconds);
}

run_result run_program_with_arguments(const std::string& bin_dir, const std::string& program, const std::string& workdir,
                                      const std::vector<std::string>& arguments, const std::string& console_input,
                                      const std::vector<std::string>& env, int timeout_seconds) {
    const int pid = start_program(bin_dir, program, workdir, arguments, console_input, env);
    return wait_for_program(pid, workdir, timeout_seconds);
}

int start_program(const std::string& bin_dir, const std::string& program, const std::string& workdir,
                  const std::vector<std::string>& arguments, const std::string& console_input,
                  const std::vector<std::string>& env) {
    std::string in_path = workdir + "/.console_in";
    std::string out_path = workdir + "/.console_out";
    std::string err_path = workdir + "/.console_err";
    write_file(in_path, console_input);
    std::string exe = bin_dir + "/" + program;
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> args = arguments;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (chdir(workdir.c_str()) != 0) _exit(127);
        int fin = open(in_path.c_str(), O_RDONLY);
        int fout = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int ferr = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fin < 0 || fout < 0 || ferr < 0) _exit(127);
        dup2(fin, 0);
        dup2(fout, 1);
        dup2(ferr, 2);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        // as from a terminal, whatever the test runner was started with (a background job of a
        // script ignores SIGINT, and its children would too)
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

run_result wait_for_program(int pid, const std::string& workdir, int timeout_seconds) {
    run_result result;
    std::string in_path = workdir + "/.console_in";
    std::string out_path = workdir + "/.console_out";
    std::string err_path = workdir + "/.console_err";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status) && !result.timed_out) result.signal = WTERMSIG(status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    fs::remove(in_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return result;
}

namespace {

// Every folder a test process makes lies in one folder of its own, made before the tests start
// (so that the children a test forks, death tests among them, make theirs in it too) and removed
// with everything in it when the process ends, so that test runs do not fill the temporary
// folder. A forked child that ends through exit() leaves it to its parent. SUITE_KEEP_TEST_FILES
// (set to anything) keeps it for a look after a failure.
struct test_folder {
    pid_t owner = getpid();
    std::string root;
    test_folder() {
        std::string pattern = (fs::temp_directory_path() / "suite_tests_XXXXXX").string();
        if (mkdtemp(pattern.data())) root = pattern;
    }
    ~test_folder() {
        if (getpid() != owner || root.empty() || std::getenv("SUITE_KEEP_TEST_FILES")) return;
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

test_folder& process_folder() {
    static test_folder folder;
    return folder;
}

// made when the program starts, before any test runs
[[maybe_unused]] const test_folder& made_at_start = process_folder();

}  // namespace

std::string make_temp_dir(const std::string& tag) {
    const std::string& root = process_folder().root;
    const fs::path base = root.empty() ? fs::temp_directory_path() : fs::path(root);
    std::string pattern = (base / ("suite_" + tag + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
}

bool file_exists(const std::string& path) { return fs::exists(path); }

void copy_file(const std::string& from, const std::string& to) {
    fs::path target = to;
    if (fs::is_directory(target)) target /= fs::path(from).filename();
    fs::copy_file(from, target, fs::copy_options::overwrite_existing);
}

std::string crlf_to_lf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}
