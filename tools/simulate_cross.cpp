// simulate_cross: writes a simulated autotetraploid full-sib family in the suite's input formats,
// with truth files for checking the results of the analysis programs.
#include <cstdio>
#include <string>
#include "command_line.h"
#include "cross_files.h"
#include "cross_model.h"

namespace {

const char* const usage =
    "usage: simulate_cross --out DIR/STEM [--seed N] [--individuals N] [--chromosomes C]\n"
    "                      [--markers M] [--length CM] [--missing FRACTION]\n"
    "                      [--qtl-chrom K] [--qtl-pos CM] [--trait-missing FRACTION]\n"
    "                      [--errors FRACTION] [--quadrivalents SHARE]\n"
    "  Simulates a tetraploid full-sib family and writes STEM.SNPloc, STEM.loc, STEM.qua,\n"
    "  STEM_chrK.map and STEM_chrK.SNPloc for every chromosome K, and truth files.\n"
    "  defaults: seed 1, 100 individuals, 1 chromosome, 20 markers per chromosome over 100 cM,\n"
    "  missing 0.02, QTL of T1 on chromosome 1 in the middle of the chromosome, trait-missing 0,\n"
    "  errors 0 (a wrong score is one dosage off), quadrivalents 0 (the share of meioses, per\n"
    "  parent and chromosome, in which the four homologues form a quadrivalent; else bivalents)\n";

// Lists all twelve options the usage text names. parse_command_line checks the command line
// against this table.
const known_option known_options[] = {
    {"out", true},     {"seed", true},   {"individuals", true}, {"chromosomes", true},   {"markers", true},
    {"length", true},  {"missing", true}, {"qtl-chrom", true},  {"qtl-pos", true},       {"trait-missing", true},
    {"errors", true},  {"quadrivalents", true},
};

}  // namespace

int main(int argc, char** argv) {
    const command_options options = parse_command_line(argc, argv, "simulate_cross", known_options, usage, 0, 0);
    std::string command = "simulate_cross";
    // Rebuilds the command from the parsed names and values in the order parse_command_line
    // returns them. Only options actually given appear, not their defaults.
    for (std::size_t k = 0; k < options.names.size(); ++k) command += " --" + options.names[k] + " " + options.values[k];
    cross_settings s;
    const std::string out = option_text(options, "out", "");
    // The upper bound is the largest long long, so the cast to an unsigned seed never wraps a
    // negative value.
    s.seed = static_cast<std::uint64_t>(option_integer(options, "seed", static_cast<long long>(s.seed), 0,
                                                       9223372036854775807LL));
    s.individuals = static_cast<int>(option_integer(options, "individuals", s.individuals, 1, 100000));
    s.chromosomes = static_cast<int>(option_integer(options, "chromosomes", s.chromosomes, 1, 1000));
    s.markers = static_cast<int>(option_integer(options, "markers", s.markers, 1, 99999));
    // positions are written as F6.2, so a chromosome stays below 1000 cM
    s.length_cm = option_real(options, "length", s.length_cm, 0.01, 999.0);
    s.missing = option_real(options, "missing", 0.02, 0.0, 0.99);
    s.trait_missing = option_real(options, "trait-missing", s.trait_missing, 0.0, 0.99);
    s.errors = option_real(options, "errors", s.errors, 0.0, 0.5);
    s.quadrivalents = option_real(options, "quadrivalents", s.quadrivalents, 0.0, 1.0);
    // An empty text is the default above, so leaving out --out ends here with a usage error.
    if (out.empty()) usage_error("simulate_cross", "--out DIR/STEM is required");
    // the QTL is checked against the chromosome count and length, whatever the option order
    s.qtl_chrom = static_cast<int>(option_integer(options, "qtl-chrom", s.qtl_chrom, 1, s.chromosomes));
    // The default is the middle of the chromosome, so --length 80 gives 40 cM. The upper bound
    // uses the length already read, so --length 100 --qtl-pos 120 is refused.
    s.qtl_pos = option_real(options, "qtl-pos", 0.5 * s.length_cm, 0.0, s.length_cm);

    // The whole family comes from s, seed included. The header and the files below are built from
    // this family.
    const sim_family family = simulate_family(s);

    char counts[256];
    // This header text goes out with the command. The marker count is the total over all
    // chromosomes: 2 chromosomes of 25 markers give 50. Two traits are always listed.
    std::snprintf(counts, sizeof counts,
                  "individuals: %d\nchromosomes: %d\nmarkers: %d\ntraits: 2\nqtl: T1 chromosome %d at %.2f cM\n",
                  s.individuals, s.chromosomes, s.chromosomes * s.markers, s.qtl_chrom, s.qtl_pos);
    // An empty return means success; otherwise it names the file that could not be written. Exit
    // status 1 keeps this apart from usage errors.
    const std::string failed = write_family_files(family, out, command + "\n" + counts);
    if (!failed.empty()) {
        std::fprintf(stderr, "simulate_cross: cannot write %s\n", failed.c_str());
        return 1;
    }
    // The per-chromosome files are numbered from 1 up to the chromosome count.
    std::printf("simulate_cross: wrote %s.SNPloc, .loc, .qua, _chr1..%d .map and .SNPloc, and the truth files\n",
                out.c_str(), s.chromosomes);
    return 0;
}
