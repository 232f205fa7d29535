// Writes a random dosage family: pairwise_make_family FILE [individuals] [markers] [missing] [seed]
#include <cstdlib>

#include "pairwise_family.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    family_shape shape;
    if (argc > 2) shape.individuals = std::atoi(argv[2]);
    if (argc > 3) shape.markers = std::atoi(argv[3]);
    if (argc > 4) shape.missing = std::atof(argv[4]);
    if (argc > 5) shape.seed = std::strtoull(argv[5], nullptr, 10);
    write_random_family(argv[1], shape);
    return 0;
}
