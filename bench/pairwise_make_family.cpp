// Writes a random dosage family: pairwise_make_family FILE [individuals] [markers] [missing] [seed]
#include <cstdlib>

#include "command_line.h"
#include "pairwise_family.h"

namespace {

// --help text of this benchmark.
const char* const usage_text =
    "usage: pairwise_make_family FILE [INDIVIDUALS [MARKERS [MISSING [SEED]]]]\n"
    "Writes a random tetraploid family as a .SNPloc file FILE, for the snp_pairwise benchmarks.\n";

}  // namespace

int main(int argc, char** argv) {
    parse_command_line(argc, argv, "pairwise_make_family", {}, usage_text, 1, 5);

    if (argc < 2) return 2;
    family_shape shape;
    if (argc > 2) shape.individuals = std::atoi(argv[2]);
    if (argc > 3) shape.markers = std::atoi(argv[3]);
    if (argc > 4) shape.missing = std::atof(argv[4]);
    if (argc > 5) shape.seed = std::strtoull(argv[5], nullptr, 10);
    write_random_family(argv[1], shape);
    return 0;
}
