// Marker classes of dosage_grouping: fault checks, the class of a marker's parental dosages,
// the class lists and the records that report them.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "record_layout.h"
#include "text_files.h"

// Significance thresholds held in single precision, compared with double p-values.
inline const double simplex_threshold = static_cast<double>(0.001f);
inline const double class_threshold = static_cast<double>(0.01f);

// An ordered list of markers with their stored offspring dosages.
// dosages: entry e holds dosages[e * individual_count .. (e + 1) * individual_count - 1].
struct class_list {
    std::vector<std::string> name;      // 40 characters, blank-padded
    std::vector<int> dosages;
    std::vector<int> p1, p2;            // parental dosages (the list of other markers only)
    std::vector<double> p;              // segregation significance (the list of other markers only)
};

inline int list_size(const class_list& list) { return static_cast<int>(list.name.size()); }
inline const int* entry_dosages(const class_list& list, int entry, int individual_count) {
    return list.dosages.data() + static_cast<long>(entry) * individual_count;
}
void append_entry(class_list& list, std::string_view name, const int* dosages, int individual_count);

enum list_id { simplex_p1, simplex_p2, duplex_p1, duplex_p2, double_simplex, other_markers, list_count };

// The class of a marker by its (recoded) parental dosages.
struct class_row {
    list_id list;
    const char* configuration;   // " 1 0" ...; empty for other markers
    bool complemented;           // stored dosages are 2 - g (markers (3, 0) and (0, 3))
    double threshold;            // p must exceed it to enter the list (other markers: -1)
};
class_row classify_marker(int p1, int p2);

// Stored dosages of a classified marker. column, stored: individual_count dosages.
void stored_dosages(const class_row& row, const int* column, int individual_count, int* stored);

// Faults that stop a marker before its segregation test, in the order they are checked.
enum marker_fault { fault_none, fault_parent_missing, fault_monomorphic, fault_zero_parents };
// column: individual_count recoded offspring dosages. A parental dosage that is not 0 to 4
// counts as missing.
marker_fault find_marker_fault(int p1, int p2, const int* column, int individual_count);

// Record layouts that hold one dosage field per individual, parsed once per run.
struct dosage_layouts {
    record_layout modloc_class;    // A40, 2X, A4, dosages, 2X, A2, 2X, F7.4, 2X, F5.2
    record_layout modloc_other;    // A40, 2X, 2I2, dosages, 2X, A2, 2X, F7.4, 2X, F5.2
    record_layout list_entry;      // A40, 2X, A4, 2X, dosages
    record_layout other_linked;    // A40, 2X, 2I2, 2X, dosages
    record_layout other_unlinked;  // 2I2, dosages
    record_layout group_member;    // A, dosages
    record_layout relabelled;      // A40, 2X, A40, 2X, A4, dosages
};
dosage_layouts make_dosage_layouts(int individual_count);

// Reusable list of record values (keeps its capacity from line to line).
using field_buffer = std::vector<field>;
// Appends the dosages as integer values.
void add_dosages(field_buffer& values, const int* dosages, int individual_count);

// Empty record, column heading and the marker line of one marker in the run report.
void write_marker_heading(out_file* report, int number, std::string_view name, int p1, int p2, int missing);
// The status code and fault line of a faulty marker.
void write_marker_fault(out_file* report, marker_fault fault, int number, std::string_view name);

// One list section: empty record, title, counts, one line per entry.
void write_list_section(out_file* out, std::string_view title, std::string_view configuration,
                        const class_list& list, int individual_count, const dosage_layouts& layouts,
                        field_buffer& values);
// The section of other markers; returns the entries whose p exceeds the class threshold,
// the other markers that take part in the linkage tests.
class_list write_other_markers(out_file* out, const class_list& others, int individual_count,
                               const dosage_layouts& layouts, field_buffer& values);
