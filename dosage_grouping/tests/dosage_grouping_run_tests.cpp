// dosage_grouping run end to end: whole output files against results worked out by hand.
//
// The family of classes.loc (32 offspring) holds: five simplex markers of parent 1 (sb read as
// (3, 0), se with a missing score) chained at distances 2/32, 4/32 and 8/32 and one far away, so
// that their groups differ at 0.30, 0.20 and 0.10; markers with a missing and an impossible
// parental dosage, a monomorphic one, zero parents with and without variation; a (4, 3) marker
// that turns into a parent-2 simplex marker; duplex and double simplex markers in coupling and
// repulsion with sa; other markers above and below 0.01; a double-reduction marker, an
// impossible one, one without scores, and a simplex marker below 0.001.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_program.h"

namespace {

std::string fixture(const std::string& name) { return std::string(FIXTURE_DIR) + "/" + name; }

TEST(dosage_grouping_run, family_reaches_every_status_class_and_section) {
    std::string dir = make_temp_dir("dosage_grouping_classes");
    copy_file(fixture("classes.loc"), dir);
    run_result r = run_program(SUITE_BIN_DIR, "dosage_grouping", dir, "classes\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, read_file(fixture("expected_classes_console.txt")));
    for (const char* suffix : {".out", ".p1m", ".p2m", ".bpm", ".modloc"}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(crlf_to_lf(read_file(dir + "/classes" + suffix)),
                  read_file(fixture(std::string("expected_classes") + suffix)));
    }
    std::filesystem::remove_all(dir);
}

TEST(dosage_grouping_run, only_faulty_markers_leave_every_list_empty) {
    std::string dir = make_temp_dir("dosage_grouping_faults");
    write_file(dir + "/f.loc",
               "3 2\n"
               "a 9 0 0 1 0\n"
               "b 4 4 4 9 4\n");   // recoded to (0, 0) with all offspring 0: monomorphic
    run_result r = run_program(SUITE_BIN_DIR, "dosage_grouping", dir, "f\n");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string blank40(38, ' ');
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/f.out")),
              "           3           2\n"
              "\n"
              "Count  Name                           P1 dosage P2 dosage nmiss\n"
              "    1  a" + blank40 + " " + "         9         0    0\n"
              " PM\n"
              " Fault L0010: Locus     1  a" + blank40 + " " + "   has missing parental dosage\n"
              "\n"
              "Count  Name                           P1 dosage P2 dosage nmiss\n"
              "    2  b" + blank40 + " " + "         0         0    1\n"
              " MO\n"
              " Fault L0007: Locus     2  b" + blank40 + " " + " is monomorphic\n"
              "\n"
              " Renamed loci\n"
              "\n Info for parent 1 tab\n"
              "\n Simplex-duplex linkages for parent 1\n\n"
              "\n Simplex-double simplex linkages for parent 1\n\n"
              "\n Other linkages to simplex markers for parent 1\n\n"
              "\n Info for parent 2 tab\n"
              "\n Simplex-duplex linkages for parent 2\n\n"
              "\n Simplex-double simplex linkages for parent 2\n\n"
              "\n Other linkages to simplex markers for parent 2\n\n");
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/f.p1m")),
              " Nwork =            0\n"
              "\n Simplex markers from parent 1\n           3           0\n"
              "\n Duplex markers from parent 1\n           3           0\n");
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/f.p2m")),
              "\n Simplex markers from parent 2\n           3           0\n"
              "\n Duplex markers from parent 2\n           3           0\n");
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/f.bpm")),
              "\n Double simplex markers\n           3           0\n"
              "\n Other markers\n           3           0\n"
              "\n Other linkages to simplex markers for parent 2\n");
    EXPECT_EQ(crlf_to_lf(read_file(dir + "/f.modloc")), "           3           2\n");
    EXPECT_EQ(r.out,
              " Input file stem (file.loc)\n"
              "total:          700\n"
              "position           50\n"
              "position          200\n"
              "position          300\n"
              "position          400\n"
              "position          500\n"
              "position          600\n"
              "position          700\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
