// The two small simulated families of the QTL tests, read from a fixture folder: each test
// target keeps its own copies of the files beside its tests.
#pragma once
#include <string>
#include <vector>

#include "qtl_files.h"
#include "qtl_scan.h"
#include "text_files.h"

// 100 individuals, 12 markers over 60 cM, a QTL for T1 at 30 cM; no value missing
// (family.maploc, family.qua).
struct complete_family {
    genotype_model model;
    std::vector<double> t1;
};

inline complete_family read_complete_family(const std::string& dir) {
    complete_family result;
    in_file* markers_in = open_input(3, dir + "/family.maploc");
    const mapped_genotypes markers = read_mapped_genotype_file(markers_in);
    in_file* traits_in = open_input(5, dir + "/family.qua");
    const trait_data traits = read_trait_file(traits_in, 20, markers.individual_count);
    close_input(markers_in);
    close_input(traits_in);
    result.model = compute_genotype_model(markers);
    for (int i = 0; i < markers.individual_count; ++i) result.t1.push_back(traits.values[i * traits.trait_count]);
    return result;
}

// 80 individuals with two linkage groups of 12 markers over 60 cM; T1 has a QTL on the second
// group at 30 cM; both traits miss a few values (fam_chr1.maploc, fam_chr2.maploc, fam.qua).
struct two_group_family {
    genotype_model group[2];
    std::vector<double> t1, t2;
};

inline two_group_family read_two_group_family(const std::string& dir) {
    two_group_family result;
    for (int k = 0; k < 2; ++k) {
        in_file* in = open_input(3, dir + "/fam_chr" + std::to_string(k + 1) + ".maploc");
        result.group[k] = compute_genotype_model(read_mapped_genotype_file(in));
        close_input(in);
    }
    in_file* traits_in = open_input(5, dir + "/fam.qua");
    const trait_data traits = read_trait_file(traits_in, 20, result.group[0].grid.individual_count);
    close_input(traits_in);
    for (int i = 0; i < traits.individual_count; ++i) {
        result.t1.push_back(traits.values[i * 2]);
        result.t2.push_back(traits.values[i * 2 + 1]);
    }
    return result;
}
