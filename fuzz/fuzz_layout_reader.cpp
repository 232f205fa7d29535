// Fuzz target: fixed-layout reads (the map-file and mapped-genotype layouts).
#include "fuzz_input.h"
#include "record_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Both layouts are static, so each is parsed once for the whole fuzzing process rather than
    // per input; map_layout's A20, F6.2 and eight I1 fields fill the ten targets below in order.
    static const record_layout map_layout = parse_layout("A20, 7X, F6.2, 2X, 4I1, 1X, 4I1");
    static const record_layout wide_layout = parse_layout("I5, 2X, E12.4, G10.3, 3(1X, I1), /, F8.3");
    in_file in = fuzz_input(data, size);
    try {
        for (int record = 0; record < 64; ++record) {
            std::string name;
            double position = 0, e = 0, g = 0, f = 0;
            int phase[8] = {};
            int n = 0, d[3] = {};
            // Each pass reads one record of each layout in turn; in wide_layout the repeat group's
            // three I1 fields fill d[0..2], and F8.3 comes after the slash.
            bool more = read_record(&in, map_layout,
                                    {field_target(&name, 20), &position, &phase[0], &phase[1], &phase[2], &phase[3],
                                     &phase[4], &phase[5], &phase[6], &phase[7]},
                                    true);
            // A false return ends the loop before the other layout is tried.
            if (!more) break;
            more = read_record(&in, wide_layout, {&n, &e, &g, &d[0], &d[1], &d[2], &f}, true);
            if (!more) break;
        }
    } catch (const stop_exception&) {
    }
    return 0;
}
