// simulate_cross: writes a simulated autotetraploid full-sib family in the suite's input formats,
// with truth files for checking the results of the analysis programs.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include "cross_files.h"
#include "cross_model.h"

namespace {

const char* const usage =
    "usage: simulate_cross --out DIR/STEM [--seed N] [--individuals N] [--chromosomes C]\n"
    "                      [--markers M] [--length CM] [--missing FRACTION]\n"
    "                      [--qtl-chrom K] [--qtl-pos CM] [--trait-missing FRACTION]\n"
    "  defaults: seed 1, 100 individuals, 1 chromosome, 20 markers per chromosome over 100 cM,\n"
    "  missing 0.02, QTL of T1 on chromosome 1 in the middle of the chromosome, trait-missing 0\n";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "simulate_cross: %s\n%s", message.c_str(), usage);
    std::exit(2);
}

long long parse_integer(std::string_view option, const char* text, long long low, long long high) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        fail(std::string(option) + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
             ", not \"" + text + "\"");
    return v;
}

double parse_real(std::string_view option, const char* text, double low, double high) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= low && v <= high))
        fail(std::string(option) + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
             ", not \"" + text + "\"");
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    cross_settings s;
    s.missing = 0.02;
    std::string out;
    std::string command = "simulate_cross";
    bool qtl_pos_given = false;
    const char* qtl_pos_text = nullptr;
    const char* qtl_chrom_text = nullptr;
    for (int a = 1; a < argc; ++a) {
        const std::string_view opt = argv[a];
        if (opt == "--help" || opt == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a + 1 >= argc) fail("missing value after " + std::string(opt));
        const char* value = argv[++a];
        command += " " + std::string(opt) + " " + value;
        if (opt == "--out") out = value;
        else if (opt == "--seed") s.seed = static_cast<std::uint64_t>(parse_integer(opt, value, 0, 9223372036854775807LL));
        else if (opt == "--individuals") s.individuals = static_cast<int>(parse_integer(opt, value, 1, 100000));
        else if (opt == "--chromosomes") s.chromosomes = static_cast<int>(parse_integer(opt, value, 1, 1000));
        else if (opt == "--markers") s.markers = static_cast<int>(parse_integer(opt, value, 1, 99999));
        // positions are written as F6.2, so a chromosome stays below 1000 cM
        else if (opt == "--length") s.length_cm = parse_real(opt, value, 0.01, 999.0);
        else if (opt == "--missing") s.missing = parse_real(opt, value, 0.0, 0.99);
        else if (opt == "--trait-missing") s.trait_missing = parse_real(opt, value, 0.0, 0.99);
        else if (opt == "--qtl-chrom") qtl_chrom_text = value;
        else if (opt == "--qtl-pos") {
            qtl_pos_text = value;
            qtl_pos_given = true;
        } else fail("unknown option " + std::string(opt));
    }
    if (out.empty()) fail("--out DIR/STEM is required");
    // the QTL is checked against the chromosome count and length, whatever the option order
    if (qtl_chrom_text) s.qtl_chrom = static_cast<int>(parse_integer("--qtl-chrom", qtl_chrom_text, 1, s.chromosomes));
    s.qtl_pos = qtl_pos_given ? parse_real("--qtl-pos", qtl_pos_text, 0.0, s.length_cm) : 0.5 * s.length_cm;

    const sim_family family = simulate_family(s);

    char counts[256];
    std::snprintf(counts, sizeof counts,
                  "individuals: %d\nchromosomes: %d\nmarkers: %d\ntraits: 2\nqtl: T1 chromosome %d at %.2f cM\n",
                  s.individuals, s.chromosomes, s.chromosomes * s.markers, s.qtl_chrom, s.qtl_pos);
    const std::string failed = write_family_files(family, out, command + "\n" + counts);
    if (!failed.empty()) {
        std::fprintf(stderr, "simulate_cross: cannot write %s\n", failed.c_str());
        return 1;
    }
    std::printf("simulate_cross: wrote %s.SNPloc, .loc, .qua, _chr1..%d .map and .SNPloc, and the truth files\n",
                out.c_str(), s.chromosomes);
    return 0;
}
