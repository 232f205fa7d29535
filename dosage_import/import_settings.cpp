// Command line of dosage_import: options, the input and the output stem.
#include "import_settings.h"

#include "command_line.h"

namespace {

// Passed to parse_command_line as the help text. It also states rules the rest of the run keeps: 9
// for an unknown parental dosage in STEM.loc, table dosages 0 to 4 with empty, NA or 5 read as
// missing, and a dosage field rounded only when within 0.1 of a whole number. It should stay in
// step with known_options and with the reads in read_import_settings.
const char* const usage =
    "usage: dosage_import [options] INPUT STEM\n"
    "\n"
    "Reads the genotypes of a tetraploid full-sib family and writes them in the suite's files.\n"
    "INPUT is a VCF or BCF file (plain or bgzip-compressed; '-' reads standard input) or a\n"
    "comma- or tab-separated dosage table (plain or gzip): a header row, the marker name in the\n"
    "first column, the two parents, optional annotation columns (sequence, sequence_position,\n"
    "chrom, genome_pos, ref, alt, ...), then one column per individual. The format is\n"
    "recognised from the content. In a VCF the dosage is the number of ALT alleles in a\n"
    "tetraploid GT (0/0/1/1 is 2); sites with more than one ALT allele are skipped. In a table\n"
    "a dosage is 0 to 4; empty, NA or 5 is missing.\n"
    "\n"
    "Writes STEM.SNPloc (markers with both parental dosages known), STEM.loc (every kept\n"
    "marker, 9 for an unknown parental dosage), STEM_individuals.tsv (the sample of each\n"
    "column), STEM_import.txt (what was read, kept and skipped, missing rates) and, with\n"
    "--traits, STEM.qua. Outputs appear only when the run succeeds. The report lists the\n"
    "markers whose offspring hold scores the parents cannot give, fail the segregation test,\n"
    "or fit another pair of parental dosages far better.\n"
    "\n"
    "options:\n"
    "  --p1 NAME, --p2 NAME    the parents' sample or column names (default P1 and P2)\n"
    "  --dosage-field NAME     read the dosage from this numeric FORMAT field (e.g. DS),\n"
    "                          rounded to the nearest whole dosage; farther than 0.1: missing\n"
    "  --ref-dosage            the dosage field counts REF copies (turned into ALT copies)\n"
    "  --min-depth N           a call with a depth (DP) below N, or none, is missing\n"
    "  --max-missing F         skip a marker with more than this fraction of offspring missing\n"
    "  --traits FILE           trait table (CSV or TSV, header row, sample name first) written\n"
    "                          as STEM.qua in the order of the marker files' individuals\n"
    "  --fix-parents           give a marker whose offspring fit another pair of parental\n"
    "                          dosages far better (log10 likelihood ratio 3 or more) that pair\n"
    "  --max-impossible F      set offspring scores the parents cannot give to missing; drop a\n"
    "                          marker where more than this fraction of its scores are such\n"
    "  --annotation-columns N  a table has N annotation columns (besides the parents) before\n"
    "                          its first individual (default: recognised by name, or by a\n"
    "                          first value that is not a dosage; the report names them)\n"
    "  --help, --version\n";

// Each entry names an option as read below, without its leading dashes, and whether it takes a
// value. Only ref-dosage and fix-parents are flags here.
const known_option known_options[] = {
    {"p1", true}, {"p2", true}, {"dosage-field", true}, {"ref-dosage", false},
    {"min-depth", true}, {"max-missing", true}, {"traits", true}, {"fix-parents", false},
    {"max-impossible", true}, {"annotation-columns", true},
};

}  // namespace

// The parent names are checked before --ref-dosage is tested against --dosage-field, and the stem
// is checked last. Each failed check goes to usage_error, which the header says exits with status
// 2.
import_settings read_import_settings(int argc, char** argv) {
    const command_options options = parse_command_line(argc, argv, "dosage_import", known_options, usage, 2, 2);
    import_settings s;
    s.input = options.positional[0];
    // The suffixes of the two marker files are passed to stem_argument along with the stem.
    s.stem = stem_argument("dosage_import", options.positional[1], {".SNPloc", ".loc"});
    s.p1 = option_text(options, "p1", "P1");
    s.p2 = option_text(options, "p2", "P2");
    // The defaults P1 and P2 pass both checks. For example, --p1 A --p2 A stops with "not both
    // 'A'".
    if (s.p1.empty() || s.p2.empty()) usage_error("dosage_import", "a parent name cannot be empty");
    if (s.p1 == s.p2) usage_error("dosage_import", "the two parents must be different samples, not both '" + s.p1 + "'");
    s.dosage_field = option_text(options, "dosage-field", "");
    s.ref_dosage = has_option(options, "ref-dosage");
    // --ref-dosage only changes how a dosage field is counted, so it is refused without
    // --dosage-field rather than ignored for GT.
    if (s.ref_dosage && s.dosage_field.empty()) usage_error("dosage_import", "--ref-dosage needs --dosage-field");
    // The default 0 is also the lower bound, and 0 means no depth filter, as import_settings
    // records.
    s.min_depth = static_cast<int>(option_integer(options, "min-depth", 0, 0, 1000000000));
    // keep_marker counts missing offspring only when this is true, so the default fraction of 1.0
    // is never tested.
    s.max_missing_given = has_option(options, "max-missing");
    s.max_missing = option_real(options, "max-missing", 1.0, 0.0, 1.0);
    s.traits = option_text(options, "traits", "");
    s.fix_parents = has_option(options, "fix-parents");
    // Without the option, max_impossible stays at -1.0, which means off. Giving 0 turns it on, and
    // then limit_impossible_scores drops any marker with even one impossible score.
    if (has_option(options, "max-impossible")) s.max_impossible = option_real(options, "max-impossible", 0.0, 0.0, 1.0);
    // Without the option, annotation_columns stays at -1, which means the annotation columns are
    // recognised from the table itself.
    if (has_option(options, "annotation-columns"))
        s.annotation_columns = static_cast<int>(option_integer(options, "annotation-columns", 0, 0, 1000000));
    if (s.stem.empty()) usage_error("dosage_import", "the output stem cannot be empty");
    return s;
}

// Only "-" is renamed; any other input is shown as typed.
std::string input_display_name(const std::string& input) { return input == "-" ? "standard input" : input; }
