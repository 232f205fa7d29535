// Fuzz target: free-form reads of integers, reals and texts, record after record.
#include "free_form.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    in_file in = fuzz_input(data, size);
    try {
        // At most 64 records are read, each between read_begin and read_end, as a text, two
        // integers and a real; a stop in any read throws stop_exception, which ends this input
        // with 0.
        for (int record = 0; record < 64; ++record) {
            int count = 0;
            long long big = 0;
            double value = 0;
            std::string name;
            free_reader r = read_begin(&in);
            read_text(r, name, 30);
            read_int(r, count);
            read_real(r, value);
            read_int(r, big);
            read_end(r);
        }
    } catch (const stop_exception&) {
    }
    return 0;
}
