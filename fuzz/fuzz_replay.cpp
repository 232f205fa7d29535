// Replays kept fuzz inputs through a fuzz target, each in a child process: a stop (exit
// status 1 with its message) is a pass, a signal or any other exit status is a failure.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s folder-of-inputs\n", argv[0]);
        return 2;
    }
    int failures = 0, count = 0;
    if (!std::filesystem::is_directory(argv[1])) return 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (!entry.is_regular_file()) continue;
        std::ifstream f(entry.path(), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ++count;
        pid_t pid = fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        bool ok = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "%s: %s %d\n", entry.path().c_str(),
                         WIFSIGNALED(status) ? "signal" : "exit status",
                         WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        }
    }
    std::printf("%d inputs replayed, %d failed\n", count, failures);
    return failures == 0 ? 0 : 1;
}
