// Matches map markers with scored markers by name and checks the map phases against the
// parental dosages.
#include "map_join.h"

#include "free_form.h"
#include "phase_codes.h"
#include "plain_text.h"
#include "record_layout.h"

namespace {

// The string is cut to length, then padded with blanks. For example, "m1" padded to 30 gains 28
// blanks, and a 35-character name loses its last five.
std::string padded(const std::string& s, std::size_t length) {
    std::string p = s.substr(0, length);
    p.resize(length, ' ');
    return p;
}

// Number of 2s in one parent's phase, scanning in homologue order and stopping at the first
// digit that is neither 1 nor 2 (which is reported with its place in the phase).
int count_phase(out_file* report, const std::string& name30, const int* digits, const char* parent) {
    // valid counts the leading digits that are 1 or 2, stopping at four. For the phase 1, 2, 7, 2,
    // valid is 2, place 3 is reported, and only the first two digits go to carried_alleles.
    int valid = 0;
    while (valid < 4 && (digits[valid] == 1 || digits[valid] == 2)) ++valid;
    if (valid < 4)
        write_free(report, std::string("Q0005 Incorrect character found in ") + parent + " phase data for marker ",
                   name30, valid + 1, digits[0], digits[1], digits[2], digits[3]);
    return carried_alleles(digits, valid);
}

}  // namespace

joined_map join_map_with_scores(const std::vector<map_marker>& map, const marker_scores& scored) {
    const int ni = scored.individual_count;
    const std::size_t nm = map.size();
    joined_map j;
    // Every entry starts as unmatched, so a map marker without a scored name keeps -1 and the
    // missing code.
    j.scored_marker.assign(nm, -1);
    j.p1_dosage.assign(nm, missing_dosage);
    j.p2_dosage.assign(nm, missing_dosage);
    j.scores.assign(nm * ni, missing_dosage);
    std::vector<std::string> scored_names(scored.marker_count);
    // Scored names are trimmed once here rather than once for every map marker in the nested
    // search below.
    for (int s = 0; s < scored.marker_count; ++s) scored_names[s] = std::string(trim_trailing_blanks(scored.marker_name[s]));
    for (std::size_t m = 0; m < nm; ++m) {
        const std::string name = std::string(trim_trailing_blanks(map[m].name));
        for (int s = 0; s < scored.marker_count; ++s) {
            if (scored_names[s] != name) continue;
            j.scored_marker[m] = s;
            j.p1_dosage[m] = scored.p1_dosage[s];
            j.p2_dosage[m] = scored.p2_dosage[s];
            for (int i = 0; i < ni; ++i)
                j.scores[m * ni + i] = scored.scores[static_cast<std::size_t>(s) * ni + i];
            break;
        }
    }
    return j;
}

void write_match_records(out_file* report, const std::vector<map_marker>& map, const joined_map& joined) {
    for (std::size_t m = 0; m < map.size(); ++m) {
        // The name is listed trimmed, while the Q0002 record below shows it padded to 30
        // characters.
        write_free(report, std::string(trim_trailing_blanks(map[m].name)));
        if (joined.scored_marker[m] >= 0)
            write_free(report, "Match!");
        else
            write_free(report, "Q0002: No match for locus ", padded(map[m].name, 30));
    }
}

void write_phase_checks(out_file* report, const std::vector<map_marker>& map, const joined_map& joined) {
    // The summary is the name in 30 characters, two blanks, then four integers three wide each.
    static const record_layout summary = parse_layout("A30, 2X, 4I3");
    for (std::size_t m = 0; m < map.size(); ++m) {
        const std::string name30 = padded(map[m].name, 30);
        // The phase holds eight digits, four for each parent: p1 reads from index 0 and p2 from
        // index 4.
        const int p1_count = count_phase(report, name30, &map[m].phase[0], "p1");
        const int p2_count = count_phase(report, name30, &map[m].phase[4], "p2");
        // The summary is written for every marker; an unmatched one shows the missing code as its
        // dosages.
        write_record(report, summary, {name30, p1_count, joined.p1_dosage[m], p2_count, joined.p2_dosage[m]});
        // An unmatched marker has no parental dosages to compare with.
        if (joined.scored_marker[m] < 0) continue;
        if (p1_count != joined.p1_dosage[m])
            write_free(report, "Q0003 Map phase does not match parental\" genotype for p1, marker ", name30);
        if (p2_count != joined.p2_dosage[m])
            write_free(report, "Q0003 Map phase does not match parental\" genotype for p2, marker ", name30);
    }
}
