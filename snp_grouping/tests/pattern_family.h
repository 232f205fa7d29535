// Small SNP families whose pair tests come out exactly: 128 individuals, and markers that
// follow one of two patterns with four classes of 32 individuals each.
//   X(k) = k mod 4,  Z(k) = (k / 4) mod 4   (k = 0 .. 127)
// Two markers of the same pattern: chi = 128 * 3 = 384 with 9 degrees of freedom, far out
// in the tail, so the probability is 0 and the distance 0. X against Z: every one of the 16
// cells holds 8 individuals, exactly its expected count (1/128 and 32*32 are exact in single
// precision), so chi = 0, the probability 1 and the distance 1 - 10^-2 = 0.99.
// A marker with only missing scores has no class: probability 1, distance 0.99 with any other.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace pattern_family {

inline constexpr int individuals = 128;

struct marker {
    std::string name;
    int p1, p2;
    char pattern;  // 'X', 'Z' or 'M' (all missing)
};

inline int score(char pattern, int k) {
    if (pattern == 'X') return k % 4;
    if (pattern == 'Z') return (k / 4) % 4;
    return 9;
}

// The .SNPloc file: header, then one line per marker.
inline std::string snp_file(const std::vector<marker>& markers) {
    std::string text = std::to_string(individuals) + " " + std::to_string(markers.size()) + "\n";
    for (const marker& m : markers) {
        text += m.name + " " + std::to_string(m.p1) + " " + std::to_string(m.p2);
        for (int k = 0; k < individuals; ++k) text += " " + std::to_string(score(m.pattern, k));
        text += "\n";
    }
    return text;
}

// A name padded with blanks to 30 characters.
inline std::string name30(const std::string& name) { return name + std::string(30 - name.size(), ' '); }

// Integer field of width w, right-aligned.
inline std::string int_field(long long v, int w) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%*lld", w, v);
    return buffer;
}

}  // namespace pattern_family
