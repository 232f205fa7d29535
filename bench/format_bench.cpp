// Formats pair-summary records (two names, r, LOD, a text, 16 one-digit phase codes, margin, second r)
// into a file and prints records per second. Usage: format_bench [records] [file]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "record_layout.h"
#include "text_files.h"

namespace {

// --help text of this benchmark.
const char* const usage_text =
    "usage: format_bench [RECORDS [FILE]]\n"
    "Times the formatting of pair-summary records: writes RECORDS records (default 10000000)\n"
    "to FILE (default format_bench.out) and prints the records per second.\n";

}  // namespace

int main(int argc, char** argv) {
    parse_command_line(argc, argv, "format_bench", {}, usage_text, 0, 2);

    const long records = argc > 1 ? std::atol(argv[1]) : 10000000L;
    const std::string path = argc > 2 ? argv[2] : "format_bench.out";

    static const record_layout pair_summary = parse_layout(
        "1X, A, 2X, A, 2X, F7.4, 2X, F10.2, A3, 2(2X, 4I1, 4I1), 2X, F7.4, 2X, F10.2");
    out_file* out = open_output(7, path);

    // marker names as a program holds them: 30 characters, blank-padded
    std::vector<std::string> names(5000, std::string(30, ' '));
    for (std::size_t m = 0; m < names.size(); ++m) std::snprintf(names[m].data(), 31, "SNP_%-26zu", m + 1);
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < records; ++k) {
        const std::string& first = names[static_cast<std::size_t>(k % 5000)];
        const std::string& second = names[static_cast<std::size_t>((k / 5000) % 5000)];
        const double r = static_cast<double>(k % 5003) / 10006.0;
        const double lod = static_cast<double>(k % 100003) * 0.37 - 1000.0;
        const int c = static_cast<int>(k % 7);
        write_record(out, pair_summary,
                     {first, second, r, lod, " ; ", 2, 1, 1, 1, 2, 1, 1, c % 2 + 1, 1, 1, 2, 1, 1, 2, 1, c % 3,
                      r * 0.5, lod * 0.25});
    }
    close_all();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld records in %.3f s: %.2f million records per second\n", records, seconds,
                static_cast<double>(records) / seconds / 1e6);
    std::remove(path.c_str());
    return 0;
}
