// The permutations of a run split into blocks: each block's range, its maxima file, and the merge.
#include "permutation_blocks.h"

#include <charconv>
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "stop.h"
#include "tsv_table.h"

namespace {

// The column line that must follow the four "#" lines of a block file; the merge requires this
// exact text.
constexpr std::string_view header = "trait\tpermutation\tgenome_max";

// The first line is this prefix plus "B of N". The merge checks the prefix before the whole line,
// so it can tell a foreign file apart from a block of the wrong number.
constexpr std::string_view title = "# qtl_genome permutation block ";

std::string first_line(int block, int blocks) {
    return std::string(title) + std::to_string(block) + " of " + std::to_string(blocks);
}

void line(out_file* out, const std::string& text) {
    out->pending += text;
    end_record(out);
}

// Declared noreturn, so callers need no return path after it.
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    stop_with_message("qtl_genome: " + path + " " + why);
}

// The text after "# NAME\t" of the next line, or stops.
std::string_view labelled_line(in_file* in, std::string_view name) {
    std::string_view text;
    const std::string label = "# " + std::string(name) + "\t";
    if (!read_line(in, text) || text.substr(0, label.size()) != label)
        refuse(in->path, "is not a permutation block file of qtl_genome (line " + std::to_string(in->line_number) +
                             " should start with '" + label.substr(0, label.size() - 1) + "')");
    return text.substr(label.size());
}

// The whole text must parse, so "12x" and an empty text both fail; from_chars takes a leading
// minus but no plus sign or spaces.
bool whole_number(std::string_view text, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

permutation_range block_range(int permutations, int block, int blocks) {
    // The arithmetic is done in long long, so block * permutations cannot overflow int. The blocks
    // tile 0..p with no gap or overlap, and their sizes differ by at most one. For example, with p
    // = 1000 and 3 blocks, the ranges start at 0, 333 and 666 with counts 333, 333 and 334.
    const long long p = permutations;
    const long long from = (block - 1) * p / blocks, to = block * p / blocks;
    return {static_cast<int>(from), static_cast<int>(to - from)};
}

std::string block_file_name(const std::string& prefix, int block, int blocks) {
    return prefix + "_maxima_" + std::to_string(block) + "_of_" + std::to_string(blocks) + ".tsv";
}

// Maxima are laid out trait-major, with range.count values per trait at maxima[t * count + j]. The
// lines go out in the order the merge reads them: title, seed, permutations, traits, header, then
// the rows.
void write_block_maxima(out_file* out, const block_run& run, int block, int blocks, const double* maxima) {
    const permutation_range range = block_range(run.permutations, block, blocks);
    line(out, first_line(block, blocks));
    line(out, "# seed\t" + std::to_string(run.seed));
    line(out, "# permutations\t" + std::to_string(run.permutations));
    std::string traits = "# traits";
    for (const std::string& name : run.traits) traits += "\t" + name;
    line(out, traits);
    line(out, std::string(header));
    tsv_row row;
    for (std::size_t t = 0; t < run.traits.size(); ++t)
        for (int j = 0; j < range.count; ++j) {
            // (the shortest text that reads back as the same double: the merge is exact)
            char number[32];
            const double value = maxima[t * range.count + j];
            const auto [end, error] = std::to_chars(number, number + sizeof number, value);
            tsv_add(row, run.traits[t]);
            // Permutations are numbered globally from 1, so block 2 of the example above writes
            // 334..666.
            tsv_add(row, range.first + j + 1);
            tsv_add(row, error == std::errc() ? std::string_view(number, end - number) : std::string_view("NA"));
            tsv_write(out, row);
        }
}

// Returns the maxima trait-major with np values per trait, at [t * np + permutation - 1], so the
// stride differs from a block file's. Each block file must match this run's block numbering, seed,
// permutation count and trait list before its rows are read.
std::vector<double> merge_block_maxima(const std::string& prefix, int blocks, const block_run& run) {
    const int nt = static_cast<int>(run.traits.size());
    const int np = run.permutations;
    std::vector<double> maxima(static_cast<std::size_t>(nt) * np, 0.0);
    std::vector<unsigned char> seen(maxima.size(), 0);
    const std::string rerun = "qtl_genome --permutations " + std::to_string(np) + " --seed " +
                              std::to_string(run.seed) + " --permutation-block ";
    for (int block = 1; block <= blocks; ++block) {
        const std::string path = block_file_name(prefix, block, blocks);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            stop_with_message("qtl_genome: block " + std::to_string(block) + " of " + std::to_string(blocks) +
                              " is missing: no file " + path + " (made by " + rerun + std::to_string(block) + "/" +
                              std::to_string(blocks) + " with the same traits, maps and --out)");
        in_file* in = open_input(30, path);

        std::string_view text;
        if (!read_line(in, text) || text.substr(0, title.size()) != title)
            refuse(path, "is not a permutation block file of qtl_genome");
        // The prefix matched but the block is wrong; the message quotes the line without its
        // leading "# ".
        if (text != first_line(block, blocks))
            refuse(path, "says '" + std::string(text.substr(2)) + "', not block " + std::to_string(block) + " of " +
                             std::to_string(blocks));
        long long seed = 0, count = 0;
        const std::string_view seed_text = labelled_line(in, "seed");
        if (!whole_number(seed_text, seed) || seed != run.seed)
            refuse(path, "was made with another seed (" + std::string(seed_text) + "), not --seed " +
                             std::to_string(run.seed));
        if (!whole_number(labelled_line(in, "permutations"), count) || count != np)
            refuse(path, "was made for another number of permutations, not --permutations " + std::to_string(np));
        std::string traits;
        // The names are joined with tabs in run order, and the comparison is exact, so the same
        // traits in another order are refused.
        for (const std::string& name : run.traits) traits += (traits.empty() ? "" : "\t") + name;
        if (labelled_line(in, "traits") != traits)
            refuse(path, "was made for other traits than this run's");
        if (!read_line(in, text) || text != header)
            refuse(path, "has no header line '" + std::string(header) + "' after its first four lines");

        const permutation_range range = block_range(np, block, blocks);
        int rows = 0;
        while (read_line(in, text)) {
            const std::vector<std::string_view> fields = tsv_fields(text);
            const std::string where = "line " + std::to_string(in->line_number) + " of " + path;
            int t = -1;
            // Rows without exactly three fields leave t at -1. With repeated trait names, the last
            // match wins.
            for (int k = 0; k < nt && fields.size() == 3; ++k)
                if (fields[0] == run.traits[k]) t = k;
            long long permutation = 0;
            double value = 0.0;
            const std::string_view v = fields.size() == 3 ? fields[2] : std::string_view();
            const auto [end, parse] = std::from_chars(v.data(), v.data() + v.size(), value);
            // The t < 0 test comes first, so fields[1] is read only when the row has three fields.
            if (t < 0 || !whole_number(fields[1], permutation) || parse != std::errc() || end != v.data() + v.size())
                stop_with_message("qtl_genome: " + where + " is not a row trait, permutation, genome_max of this run");
            // Accepts only the one-based numbers range.first + 1 .. range.first + range.count of
            // this block.
            if (permutation <= range.first || permutation > range.first + range.count)
                stop_with_message("qtl_genome: " + where + " holds permutation " + std::to_string(permutation) +
                                  ", which is not in block " + std::to_string(block) + " of " +
                                  std::to_string(blocks));
            const std::size_t at = static_cast<std::size_t>(t) * np + static_cast<std::size_t>(permutation - 1);
            // A slot filled twice, even within one file, stops the merge.
            if (seen[at])
                stop_with_message("qtl_genome: " + where + " repeats permutation " + std::to_string(permutation) +
                                  " of trait " + run.traits[t]);
            seen[at] = 1;
            maxima[at] = value;
            ++rows;
        }
        // Rows out of range and repeated rows already stop the merge, so a count equal to nt *
        // range.count means every slot of this block was filled exactly once.
        if (rows != nt * range.count)
            refuse(path, "holds " + std::to_string(rows) + " rows, not the " + std::to_string(nt * range.count) +
                             " of its block (every trait, permutations " + std::to_string(range.first + 1) + "-" +
                             std::to_string(range.first + range.count) + "): the file is incomplete");
        close_input(in);
    }
    return maxima;
}
