// The choices of one import run, taken from the command line.
#pragma once
#include <string>

struct import_settings {
    std::string input;           // file name, or "-" for standard input
    std::string stem;            // output names are built from it
    std::string p1 = "P1";       // sample (column) names of the parents
    std::string p2 = "P2";
    std::string dosage_field;    // a numeric FORMAT field to read instead of GT; empty: GT
    bool ref_dosage = false;     // the dosage field counts REF copies
    int min_depth = 0;           // a call with a smaller DP becomes missing; 0: no filter
    double max_missing = 1.0;    // a marker with a larger fraction of offspring missing is skipped
    bool max_missing_given = false;
    std::string traits;          // trait table; empty: none
    bool fix_parents = false;    // replace parents that the offspring contradict by the best pair
    double max_impossible = -1.0;  // share of impossible scores set missing (above: marker dropped); <0: off
    int annotation_columns = -1; // table columns between the parents and the first individual; <0: recognised
};

// Reads the options and the two arguments (--help and --version answer and exit; a usage
// error exits with status 2).
import_settings read_import_settings(int argc, char** argv);

// The name of the input in messages: the file name, or "standard input".
std::string input_display_name(const std::string& input);
