// Phases of one parent: which of its four homologues carry each marker's scored allele, chosen
// along the map from the pair likelihoods of each arrangement with the markers already phased.
#pragma once
#include <array>
#include <vector>

#include "pair_table.h"
#include "phase_codes.h"

using homologue_codes = std::array<int, 4>;   // codes 1/2 of one parent's homologues

// Every way to put `dosage` alleles on four homologues, 2s on the lowest-numbered first.
std::vector<homologue_codes> phase_candidates(int dosage);

// Sequential phasing of parent p (0 = P1, 1 = P2) along `order` (markers of the table).
// dosage[marker]: the parent's dosage. phase[k] and lod[k] for order[k]: the codes chosen and
// the log10 likelihood margin over the best candidate that is not the same up to a renumbering
// of homologues that no earlier marker tells apart (infinite when there is none).
void pairwise_phasing(const pair_table& table, const std::vector<int>& order, const std::vector<int>& dosage, int p,
                      std::vector<homologue_codes>& phase, std::vector<double>& lod);

// Candidates k and l of marker m are the same phase when a renumbering of homologues that keeps
// every other marker's codes maps one onto the other.
bool same_phase_up_to_renumbering(const std::vector<homologue_codes>& phase, int m, const homologue_codes& a,
                                  const homologue_codes& b);

// Renumbers one parent's homologues canonically: homologues sorted by their codes read along the
// map, a 2 before a 1, so that the first marker that segregates carries its alleles on the
// lowest-numbered homologues.
void canonical_homologues(std::vector<homologue_codes>& phase);
