// Fuzz target: every reader of the suite's input files, chosen by the first byte.
#include "fuzz_input.h"
#include "marker_files.h"
#include "qtl_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    in_file in = fuzz_input(data + 1, size - 1);
    try {
        switch (data[0] % 6) {
            case 0: read_snp_marker_file(&in); break;
            case 1: read_dosage_marker_file(&in); break;
            case 2: read_trait_file(&in, 20, 5); break;
            case 3: read_map_file(&in); break;
            case 4: read_mapped_genotype_file(&in); break;
            case 5: read_model_input_file(&in); break;
        }
    } catch (const stop_exception&) {
    }
    return 0;
}
