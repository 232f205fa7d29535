// Reads a marker-file-shaped text (name, two parental dosages, 500 dosages per line) item by
// item with free-form reads, and a file of reals, and prints items per second.
// Usage: read_bench [lines] [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "free_form.h"
#include "record_layout.h"
#include "text_files.h"

namespace {

// Wall seconds on the steady clock.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// --help text of this benchmark.
const char* const usage_text =
    "usage: read_bench [LINES [FOLDER]]\n"
    "Times the reading of free-form records: writes read_bench.SNPloc and read_bench.qua of\n"
    "LINES lines (default 20000) into FOLDER (default .), reads them back and prints the speed.\n";

}  // namespace

int main(int argc, char** argv) {
    parse_command_line(argc, argv, "read_bench", {}, usage_text, 0, 2);

    const int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
    const std::string folder = argc > 2 ? argv[2] : ".";
    const int individuals = 500;
    const std::string scores = folder + "/read_bench.SNPloc";
    const std::string reals = folder + "/read_bench.qua";
    {
        // Both layouts are parsed once and kept for the writing loop.
        static const record_layout marker_line = parse_layout("A, 2I2, 500I2");
        static const record_layout real_line = parse_layout("10F14.6");
        out_file* out = open_output(7, scores);
        out_file* out2 = open_output(8, reals);
        std::vector<field> values;
        for (int m = 0; m < lines; ++m) {
            values.clear();
            values.emplace_back("snp_" + std::to_string(m));
            // individuals + 2 values per line: the two parents, then 500 offspring, each (m*7 +
            // k*3) % 5, so 0..4.
            for (int k = 0; k < individuals + 2; ++k) values.emplace_back((m * 7 + k * 3) % 5);
            write_record(out, marker_line, values);
            std::vector<field> r;
            // Ten reals per line, starting at -50 and rising by 0.0137 per item.
            for (int k = 0; k < 10; ++k) r.emplace_back((m * 10 + k) * 0.0137 - 50.0);
            write_record(out2, real_line, r);
        }
        // Both outputs are closed here, before they are opened again for reading.
        close_all();
    }
    auto start = std::chrono::steady_clock::now();
    in_file* in = open_input(3, scores);
    std::string name;
    // 502 slots: both parental dosages and the 500 offspring.
    std::vector<int> dosage(static_cast<std::size_t>(individuals) + 2);
    long long sum = 0;
    for (int m = 0; m < lines; ++m) {
        free_reader r = read_begin(in);
        read_text(r, name, 30);
        for (int& d : dosage) read_int(r, d);
        read_end(r);
        // sum and total feed the printed check, so every read value is used.
        sum += dosage[3];
    }
    const double t1 = seconds_since(start);
    start = std::chrono::steady_clock::now();
    in_file* in2 = open_input(4, reals);
    double total = 0.0;
    for (int m = 0; m < lines; ++m) {
        free_reader r = read_begin(in2);
        for (int k = 0; k < 10; ++k) {
            double v = 0.0;
            read_real(r, v);
            total += v;
        }
        read_end(r);
    }
    const double t2 = seconds_since(start);
    // Each marker line counts as individuals + 3 items: the name, two parents and 500 offspring.
    // For example, 20000 lines make 10.06 million items.
    std::printf("integers: %.1f million items per second; reals: %.1f million items per second (check %lld %.3f)\n",
                lines * (individuals + 3.0) / t1 / 1e6, lines * 10.0 / t2 / 1e6, sum, total);
    std::remove(scores.c_str());
    std::remove(reals.c_str());
    return 0;
}
