// Marker classes of dosage_grouping: fault checks, classification, class lists and their records.
#include "marker_classes.h"

#include "free_form.h"

// Appends only the name and the dosages, which keeps entry e's dosages at e * individual_count.
// p1, p2 and p are not extended, so a list built here has them empty.
void append_entry(class_list& list, std::string_view name, const int* dosages, int individual_count) {
    list.name.emplace_back(name);
    list.dosages.insert(list.dosages.end(), dosages, dosages + individual_count);
}

// Checked in order: (1, 0) and (3, 0) are simplex for the first parent, with (3, 0) complemented,
// and (0, 1) and (0, 3) likewise for the second. (2, 0), (0, 2) and (1, 1) take class_threshold.
// Any other pair, such as (2, 2), falls to other markers with threshold -1.
class_row classify_marker(int p1, int p2) {
    if (p2 == 0 && (p1 == 1 || p1 == 3)) return {simplex_p1, " 1 0", p1 == 3, simplex_threshold};
    if (p1 == 0 && (p2 == 1 || p2 == 3)) return {simplex_p2, " 0 1", p2 == 3, simplex_threshold};
    if (p1 == 2 && p2 == 0) return {duplex_p1, " 2 0", false, class_threshold};
    if (p1 == 0 && p2 == 2) return {duplex_p2, " 0 2", false, class_threshold};
    if (p1 == 1 && p2 == 1) return {double_simplex, " 1 1", false, class_threshold};
    return {other_markers, "", false, -1.0};
}

// Complemented markers store 2 - g for every scored dosage, so 0 and 2 swap and 1 stays; a missing
// 9 is copied unchanged.
void stored_dosages(const class_row& row, const int* column, int individual_count, int* stored) {
    for (int i = 0; i < individual_count; ++i)
        stored[i] = (row.complemented && column[i] != 9) ? 2 - column[i] : column[i];
}

// Faults are found in the enum's order: an out-of-range parent first, then a monomorphic column,
// then both parents at 0.
marker_fault find_marker_fault(int p1, int p2, const int* column, int individual_count) {
    if (p1 < 0 || p1 > 4 || p2 < 0 || p2 > 4) return fault_parent_missing;
    int first = 9;
    bool varies = false;
    for (int i = 0; i < individual_count; ++i) {
        if (column[i] == 9) continue;
        if (first == 9)
            first = column[i];
        else if (column[i] != first)
            varies = true;
    }
    // Monomorphic means at least one scored dosage with all scored dosages equal, such as 0, 9, 0.
    // A column with every individual missing leaves first at 9 and is not called monomorphic.
    if (first != 9 && !varies) return fault_monomorphic;
    if (p1 == 0 && p2 == 0) return fault_zero_parents;
    return fault_none;
}

namespace {

// Joins the fixed part, one I2 field per individual and the trailing part with ", ", leaving out
// any empty piece. Example: "A40, 2X, A4, 2X", 3 individuals and an empty tail give "A40, 2X, A4,
// 2X, 3I2".
std::string dosage_layout(std::string_view before, int individual_count, std::string_view after) {
    std::string text(before);
    if (individual_count > 0) {
        if (!text.empty()) text += ", ";
        text += std::to_string(individual_count) + "I2";
    }
    if (!after.empty()) {
        if (!text.empty()) text += ", ";
        text += after;
    }
    return text;
}

}  // namespace

dosage_layouts make_dosage_layouts(int individual_count) {
    const int n = individual_count;
    // The layouts are listed in the order of the dosage_layouts fields, which the aggregate
    // initialisation relies on.
    return {
        parse_layout(dosage_layout("A40, 2X, A4", n, "2X, A2, 2X, F7.4, 2X, F5.2")),
        parse_layout(dosage_layout("A40, 2X, 2I2", n, "2X, A2, 2X, F7.4, 2X, F5.2")),
        parse_layout(dosage_layout("A40, 2X, A4, 2X", n, "")),
        parse_layout(dosage_layout("A40, 2X, 2I2, 2X", n, "")),
        parse_layout(dosage_layout("2I2", n, "")),
        parse_layout(dosage_layout("A", n, "")),
        parse_layout(dosage_layout("A40, 2X, A40, 2X, A4", n, "")),
    };
}

void add_dosages(field_buffer& values, const int* dosages, int individual_count) {
    for (int i = 0; i < individual_count; ++i) values.emplace_back(dosages[i]);
}

void write_marker_heading(out_file* report, int number, std::string_view name, int p1, int p2, int missing) {
    static const record_layout heading = parse_layout("A5, 2X, A10, 20X, 2A10, A6");
    static const record_layout marker_line = parse_layout("I5, 2X, A40, 2I10, I5");
    write_free(report);
    write_record(report, heading, {"Count", "Name      ", "P1 dosage", "P2 dosage", " nmiss"});
    write_record(report, marker_line, {number, name, p1, p2, missing});
}

void write_marker_fault(out_file* report, marker_fault fault, int number, std::string_view name) {
    static const record_layout missing_line = parse_layout("A20, I5, 2X, A40, A30");
    static const record_layout monomorphic_line = parse_layout("A20, I5, 2X, A40, A15");
    static const record_layout zero_line = parse_layout("A20, I5, 2X, A40, A33");
    // Each fault writes a two-character status line and then its fault record; fault_none writes
    // nothing.
    switch (fault) {
    case fault_parent_missing:
        write_free(report, "PM");
        write_record(report, missing_line,
                     {"Fault L0010: Locus ", number, name, " has missing parental dosage"});
        break;
    case fault_monomorphic:
        write_free(report, "MO");
        write_record(report, monomorphic_line, {"Fault L0007: Locus ", number, name, " is monomorphic"});
        break;
    case fault_zero_parents:
        write_free(report, "00");
        write_record(report, zero_line,
                     {"Fault L0009: Locus ", number, name, " has zero dosage for both parents"});
        break;
    case fault_none:
        break;
    }
}

void write_list_section(out_file* out, std::string_view title, std::string_view configuration,
                        const class_list& list, int individual_count, const dosage_layouts& layouts,
                        field_buffer& values) {
    write_free(out);
    write_free(out, title);
    // The count line gives the number of individuals, then the number of entries.
    write_free(out, individual_count, list_size(list));
    for (int e = 0; e < list_size(list); ++e) {
        values.clear();
        values.emplace_back(list.name[e]);
        values.emplace_back(configuration);
        add_dosages(values, entry_dosages(list, e, individual_count), individual_count);
        write_record(out, layouts.list_entry, values);
    }
}

class_list write_other_markers(out_file* out, const class_list& others, int individual_count,
                               const dosage_layouts& layouts, field_buffer& values) {
    class_list linked;
    write_free(out);
    write_free(out, "Other markers");
    write_free(out, individual_count, list_size(others));
    for (int e = 0; e < list_size(others); ++e) {
        const int* dosages = entry_dosages(others, e, individual_count);
        // Only entries with p above class_threshold keep their name in the dosage line and join
        // the returned list. Every entry still gets a name-and-p line and a dosage line.
        bool joins = others.p[e] > class_threshold;
        write_free(out, others.name[e], others.p[e]);
        values.clear();
        if (joins) values.emplace_back(others.name[e]);
        values.emplace_back(others.p1[e]);
        values.emplace_back(others.p2[e]);
        add_dosages(values, dosages, individual_count);
        write_record(out, joins ? layouts.other_linked : layouts.other_unlinked, values);
        // The returned list holds names and dosages only.
        if (joins) append_entry(linked, others.name[e], dosages, individual_count);
    }
    return linked;
}
