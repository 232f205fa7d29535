// Permutations in blocks: which permutations block I of N holds, the file of a block's maxima, and
// the merge of the N files back into every trait's maxima as one run would have them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "text_files.h"

// Block `block` of `blocks` (1 <= block <= blocks) of a run's permutations: the permutations
// first + 1 .. first + count, first = floor((block - 1) P / blocks) and first + count =
// floor(block P / blocks), so that the blocks cover 1 .. P once, in order.
struct permutation_range {
    int first = 0;
    int count = 0;
};
permutation_range block_range(int permutations, int block, int blocks);

// PREFIX_maxima_I_of_N.tsv
std::string block_file_name(const std::string& prefix, int block, int blocks);

// What a block file records of its run, checked by the merge.
struct block_run {
    std::int32_t seed = 0;
    int permutations = 0;
    std::vector<std::string> traits;
};

// Writes the block's file: four lines "# ..." (the block, the seed, the permutation count, the
// traits), the header trait, permutation, genome_max, and a row per trait and permutation of the
// block (maxima: traits x count, trait-major), each maximum in the shortest form that reads back
// as the same number.
void write_block_maxima(out_file* out, const block_run& run, int block, int blocks, const double* maxima);

// Reads PREFIX_maxima_1_of_N.tsv .. PREFIX_maxima_N_of_N.tsv and returns each trait's maxima of
// permutations 1 .. P (traits x P, trait-major). Stops with a message naming the file when one is
// missing, belongs to another run (seed, permutation count, traits, number of blocks), or does not
// hold every permutation of its block exactly once for every trait.
std::vector<double> merge_block_maxima(const std::string& prefix, int blocks, const block_run& run);
