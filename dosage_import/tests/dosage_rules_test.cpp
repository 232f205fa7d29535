// The small rules of the import: a dosage field value, a table cell, a table line's fields,
// a name as a free-form item, a trait value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosage_table.h"
#include "marker_names.h"
#include "separated_fields.h"
#include "trait_table.h"
#include "vcf_genotypes.h"

namespace {

// The ref cases turn REF copies into ALT copies as 4 minus the rounded value, so 1.0 gives 3 and
// 3.96 gives 0. A value within a tenth of a whole dosage is taken, so 2.1 gives 2. A value farther
// off, such as 2.15, gives 9. A whole value outside 0 to 4 gives -1, and not_whole must then stay
// false.
TEST(DosageRules, FieldValuesRoundedWithinATenth) {
    struct field_case {
        double value;
        bool ref;
        int dosage;   // 9 missing (not whole), -1 out of range
    };
    const std::vector<field_case> cases = {
        {2.0, false, 2},  {2.05, false, 2}, {1.9, false, 2},  {2.1, false, 2},  {2.15, false, 9}, {2.5, false, 9},
        {-0.04, false, 0}, {4.08, false, 4}, {4.3, false, 9}, {7.0, false, -1}, {-1.0, false, -1}, {5.0, false, -1},
        {1.0, true, 3},   {0.02, true, 4},  {3.96, true, 0},  {2.2, true, 9},
    };
    for (const field_case& c : cases) {
        bool not_whole = false;
        EXPECT_EQ(dosage_from_field(c.value, c.ref, not_whole), c.dosage) << c.value << (c.ref ? " ref" : "");
        EXPECT_EQ(not_whole, c.dosage == 9) << c.value;
    }
    // Cast to float, 2.1 is no longer exactly 2.1, and it must still round to 2.
    bool not_whole = false;   // a value stored in single precision, as htslib holds it
    EXPECT_EQ(dosage_from_field(static_cast<float>(2.1), false, not_whole), 2);
}

TEST(DosageRules, TableCells) {
    // Empty, NA and 5 are missing (9). A sign, as in +3, and trailing zeros, as in 2.00, are
    // accepted. Values 6 to 9, negatives, fractions, lowercase na, an inner blank and a lone dot
    // are all rejected with -1.
    const std::vector<std::pair<std::string, int>> cases = {
        {"0", 0}, {"4", 4}, {"+3", 3}, {"2.0", 2}, {"2.00", 2}, {"", 9}, {"NA", 9}, {"5", 9},
        {"6", -1}, {"7", -1}, {"9", -1}, {"-1", -1}, {"2.5", -1}, {"x", -1}, {"na", -1}, {"2 1", -1}, {".", -1},
    };
    for (const auto& [cell, dosage] : cases) EXPECT_EQ(table_dosage(cell), dosage) << "'" << cell << "'";
}

TEST(DosageRules, FieldsOfATableLine) {
    using fields = std::vector<std::string>;
    // Blanks around a field are trimmed, and two separators in a row give an empty field rather
    // than being merged.
    EXPECT_EQ(split_fields("m1,2, 3 ,,NA", ','), (fields{"m1", "2", "3", "", "NA"}));
    // Inside quotes, a comma does not split the field, and a doubled quote becomes one quote.
    EXPECT_EQ(split_fields("\"a, b\",\"say \"\"hi\"\"\",c", ','), (fields{"a, b", "say \"hi\"", "c"}));
    EXPECT_EQ(split_fields("x\ty z\t", '\t'), (fields{"x", "y z", ""}));
    EXPECT_EQ(table_separator("a,b\tc"), '\t');
    EXPECT_EQ(table_separator("a,b"), ',');
    EXPECT_EQ(table_separator("a b"), 0);
}

TEST(DosageRules, NamesAsFreeFormItems) {
    // A name of letters, digits and underscores stays bare. Each other case shown is put in
    // quotes, an inner quote is doubled, and an empty name becomes a pair of quotes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Chr04_109092", "Chr04_109092"}, {"m 2", "\"m 2\""},   {"a,b", "\"a,b\""},       {"a/b", "\"a/b\""},
        {"2*x", "\"2*x\""},               {"it's", "\"it's\""}, {"say\"x", "\"say\"\"x\""}, {"", "\"\""},
    };
    for (const auto& [name, item] : cases) EXPECT_EQ(free_form_name(name), item) << name;
}

TEST(DosageRules, TraitValuesTheReadersTake) {
    // A sign, a bare leading or trailing point and an exponent with either case of e are taken. A
    // comma, hex, inf or nan, an exponent without digits, two points and a blank after the sign
    // are refused.
    for (const char* good : {"1", "-2.5", "+.5", "3e-1", "1.5E+02", "7."}) EXPECT_TRUE(plain_number(good)) << good;
    for (const char* bad : {"", ".", "1,5", "abc", "1e", "0x10", "inf", "nan", "1.2.3", "- 1"})
        EXPECT_FALSE(plain_number(bad)) << bad;
}

}  // namespace
