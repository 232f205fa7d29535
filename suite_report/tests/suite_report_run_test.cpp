// suite_report end to end: a small folder of outputs made by hand gives the four kinds of figure,
// well-formed, drawn where the data put them, and a page that refers only to files that exist; a
// folder without outputs still gives a page and says what it left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <sys/wait.h>

#include "figure_checks.h"
#include "run_program.h"

namespace {

const std::string fixtures = FIXTURE_DIR;

// The hand-made outputs: a map of three markers (m1 at 0, m2 at 50, m3 at 100 cM), the LOD
// profile of trait 1 (Yield) rising straight from 0 at 0 cM to 10 at 30 cM and falling straight to
// 0 at 100 cM, its permutations with the 95% threshold 5, three pair results, a grouping tree and
// a model report.
std::string small_folder() {
    const std::string dir = make_temp_dir("suite_report");
    for (const auto& entry : std::filesystem::directory_iterator(fixtures + "/small")) copy_file(entry.path().string(), dir);
    return dir;
}

// Runs suite_report with the arguments (already quoted for the shell); exit status, console in out and err.
struct report_run {
    int exit_code = -1;
    std::string out;
    std::string err;
};
report_run run_report(const std::string& arguments) {
    const std::string log = make_temp_dir("suite_report_console");
    const int status = std::system((std::string(SUITE_BIN_DIR) + "/suite_report " + arguments + " >" + log + "/out 2>" + log + "/err").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(log + "/out"), read_file(log + "/err")};
}

std::vector<std::string> svg_files(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/figures"))
        if (entry.path().extension() == ".svg") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every src and href of the page: local, and (but for anchors) a file that exists.
void expect_page_refers_to_existing_files(const std::string& dir) {
    const std::string page = read_file(dir + "/report.html");
    for (const char* external : {"<script", "<link", "@import", "url(", "://"})
        EXPECT_EQ(page.find(external), std::string::npos) << external;
    const std::regex reference("(src|href)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), reference); it != std::sregex_iterator(); ++it) {
        const std::string target = (*it)[2];
        if (!target.empty() && target[0] == '#') {
            EXPECT_NE(page.find("id=\"" + target.substr(1) + "\""), std::string::npos) << target;
            continue;
        }
        EXPECT_TRUE(file_exists(dir + "/" + target)) << target;
    }
}

TEST(suite_report_run, small_folder_gives_every_figure_and_the_page) {
    const std::string dir = small_folder();
    const report_run r = run_report("'" + dir + "'");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(svg_files(dir), (std::vector<std::string>{"heatmap_fx.svg", "lod_tr_trait1.svg", "map_fx.svg", "tree_fx.svg"}));
    for (const std::string& name : svg_files(dir)) {
        const std::string svg = read_file(dir + "/figures/" + name);
        EXPECT_EQ(xml_problem(svg), "") << name;
        EXPECT_NE(svg.find("<title>"), std::string::npos) << name;
    }
    expect_page_refers_to_existing_files(dir);
    const std::string page = read_file(dir + "/report.html");
    for (const char* name : {"heatmap_fx.svg", "lod_tr_trait1.svg", "map_fx.svg", "tree_fx.svg"})
        EXPECT_NE(page.find(std::string("src=\"figures/") + name + "\""), std::string::npos) << name;
    // key numbers: the best fit, the support interval worked out from the straight profile
    // (10 - 1.5 = 8.5 reached at 25.5 and 40.5 cM), the thresholds and the model
    for (const char* text : {"<td class=\"number\">30.0</td><td class=\"number\">10.00</td><td class=\"number\">25.00</td>",
                             "25.5 &ndash; 40.5", "5.00 / 5.00 / 5.00 (4 permutations)", "S27"})
        EXPECT_NE(page.find(text), std::string::npos) << text;
    // the QTL reaches its threshold, so the map marks it
    EXPECT_NE(read_file(dir + "/figures/map_fx.svg").find("Yield: best position 30.0 cM"), std::string::npos);
    EXPECT_EQ(r.out.find("left out"), std::string::npos) << r.out;
}

TEST(suite_report_run, absent_or_damaged_outputs_are_left_out_with_a_reason) {
    const std::string empty = make_temp_dir("suite_report");
    report_run r = run_report("'" + empty + "'");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(svg_files(empty).empty());
    for (const char* kind : {"no linkage map (.map)", "no pair results (.SNPpwd)", "no grouping report (.SNPchi)",
                             "no interval-mapping results (*Lodprof.out)"})
        EXPECT_NE(r.out.find(std::string("  left out: ") + kind), std::string::npos) << r.out;
    expect_page_refers_to_existing_files(empty);

    // a map that is not one, and a trait without its permutation file: the rest is still drawn
    const std::string dir = small_folder();
    write_file(dir + "/broken.map", "3\r\nm1                           x.00  2111 1111\r\n");
    std::filesystem::remove(dir + "/fx_tr_1.perm");
    r = run_report("--title 'Trial <1>' '" + dir + "'");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("left out: broken.map skipped: it promises 3 markers and holds 1 lines"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("left out: trait 1 (Yield) on fx: no permutation results (fx_tr_1.perm), so no threshold"),
              std::string::npos) << r.out;
    EXPECT_EQ(svg_files(dir).size(), 4u);
    EXPECT_NE(read_file(dir + "/report.html").find("<h1>Trial &lt;1&gt;</h1>"), std::string::npos);
    // without a threshold no QTL is claimed on the map
    EXPECT_EQ(read_file(dir + "/figures/map_fx.svg").find("Yield: best position"), std::string::npos);
}

// A highest LOD equal to its 95% threshold is not significant: the table says no, the map marks
// no QTL and the profile shades no interval. Four maxima of 10 make every threshold 10, the LOD
// of the profile's peak.
TEST(suite_report_run, a_lod_equal_to_the_threshold_is_not_significant) {
    const std::string dir = small_folder();
    write_file(dir + "/fx_tr_1.perm", "trait\t1\tYield\r\npermutations\t4\r\nseed\t11\r\nmaximum\t1\t10.0000\r\n"
                                      "maximum\t2\t10.0000\r\nmaximum\t3\t10.0000\r\nmaximum\t4\t10.0000\r\n");
    ASSERT_EQ(run_report("'" + dir + "'").exit_code, 0);
    const std::string page = read_file(dir + "/report.html");
    EXPECT_NE(page.find("<td>10.00 / 10.00 / 10.00 (4 permutations)</td><td>no</td>"), std::string::npos) << page;
    EXPECT_EQ(read_file(dir + "/figures/map_fx.svg").find("Yield: best position"), std::string::npos);
    EXPECT_EQ(read_file(dir + "/figures/lod_tr_trait1.svg").find("#56B4E9"), std::string::npos);   // the shading's colour
}

TEST(suite_report_run, command_line_errors) {
    EXPECT_EQ(run_report("").exit_code, 2);
    EXPECT_EQ(run_report("--colour red .").exit_code, 2);
    const report_run r = run_report("'" + make_temp_dir("suite_report") + "/none'");
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;
    EXPECT_NE(run_report("--help").out.find("usage: suite_report"), std::string::npos);
}

// ---- rendered ----

bool near(const unsigned char* p, int r, int g, int b, int tolerance) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}
// Black ink: dark and grey (a coloured line blended with black at its edge is not).
bool dark(const unsigned char* p) {
    return std::max({p[0], p[1], p[2]}) < 90 && std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 30;
}

// The LOD profile drawn where the data put it. Markers at 0, 50 and 100 cM give three ticks along
// the position axis; the highest point of the curve stands 30% of the way from the first to the
// last; the threshold 5 lies halfway between the curve's LOD 0 and its LOD 10; the shaded support
// interval runs from 25.5 to 40.5 cM.
TEST(suite_report_render, lod_profile_where_the_data_put_it) {
    if (const std::string why = rendering_unavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::string dir = small_folder();
    ASSERT_EQ(run_report("'" + dir + "'").exit_code, 0);
    rgb_image im;
    ASSERT_TRUE(render_svg(dir + "/figures/lod_tr_trait1.svg", 2.0, im));

    // the position axis: the row with the most dark pixels; the LOD axis: the column with the most
    auto count_row = [&](int y) { int c = 0; for (int x = 0; x < im.width; ++x) c += dark(im.at(x, y)); return c; };
    auto count_column = [&](int x) { int c = 0; for (int y = 0; y < im.height; ++y) c += dark(im.at(x, y)); return c; };
    int axis_y = 0, axis_x = 0;
    for (int y = 0; y < im.height; ++y) if (count_row(y) > count_row(axis_y)) axis_y = y;
    for (int x = 0; x < im.width; ++x) if (count_column(x) > count_column(axis_x)) axis_x = x;
    // the top of the LOD axis: up its line from the corner (where the curve may cover a few pixels)
    int plot_top = axis_y;
    for (int y = axis_y - 1, gap = 0; y >= 0 && gap <= 6; --y) {
        if (dark(im.at(axis_x, y))) plot_top = y, gap = 0;
        else ++gap;
    }

    // marker ticks just above the position axis, right of the LOD axis (its labels stand left of it)
    std::vector<double> ticks;
    const int rug_y = axis_y - 6;
    for (int x = axis_x - 2; x < im.width;) {
        if (!dark(im.at(x, rug_y))) { ++x; continue; }
        const int start = x;
        while (x < im.width && dark(im.at(x, rug_y))) ++x;
        ticks.push_back((start + x - 1) / 2.0);
    }
    ASSERT_EQ(ticks.size(), 3u);
    const double x0 = ticks[0], x100 = ticks[2];
    EXPECT_NEAR(ticks[1], (x0 + x100) / 2, 2.0);
    auto x_at = [&](double cm) { return x0 + cm / 100.0 * (x100 - x0); };

    // the curve (blue) between the plot's top and the axis
    int curve_top = -1, curve_bottom = -1;
    double peak_x = 0.0;
    for (int y = plot_top; y <= axis_y + 4; ++y) {
        int count = 0;
        double sum = 0.0;
        for (int x = 0; x < im.width; ++x)
            if (near(im.at(x, y), 0x00, 0x72, 0xB2, 50)) ++count, sum += x;
        if (count == 0) continue;
        if (curve_top < 0) curve_top = y, peak_x = sum / count;
        curve_bottom = y;
    }
    ASSERT_GE(curve_top, 0) << "plot " << plot_top << " to " << axis_y << ", LOD axis at " << axis_x;
    EXPECT_NEAR(peak_x, x_at(30.0), 3.0);

    // the threshold line (vermillion), the row that holds most of it
    int threshold_y = -1, most = 0;
    for (int y = plot_top; y < axis_y; ++y) {
        int count = 0;
        for (int x = 0; x < im.width; ++x) count += near(im.at(x, y), 0xD5, 0x5E, 0x00, 50);
        if (count > most) most = count, threshold_y = y;
    }
    EXPECT_GT(most, (x100 - x0) / 3);
    EXPECT_NEAR(threshold_y, (curve_top + curve_bottom) / 2.0, 3.0);

    // the shading, on the row of LOD 2 (the curve is there only at 6 and 86 cM, outside the interval)
    const int row = static_cast<int>(std::lround(curve_bottom + 0.2 * (curve_top - curve_bottom)));
    // (the longest run of its colour: the curve's soft edges elsewhere can come close to it)
    int first = -1, last = -1;
    for (int x = 0; x < im.width;) {
        if (!near(im.at(x, row), 204, 232, 248, 14)) { ++x; continue; }
        const int start = x;
        while (x < im.width && near(im.at(x, row), 204, 232, 248, 14)) ++x;
        if (x - start > last - first) first = start, last = x - 1;
    }
    ASSERT_GE(first, 0);
    EXPECT_NEAR(first, x_at(25.5), 3.0);
    EXPECT_NEAR(last, x_at(40.5), 3.0);
}

// Every figure renders, and none is blank: each holds dark ink and colour.
TEST(suite_report_render, every_figure_renders_with_ink_and_colour) {
    if (const std::string why = rendering_unavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::string dir = small_folder();
    ASSERT_EQ(run_report("'" + dir + "'").exit_code, 0);
    for (const std::string& name : svg_files(dir)) {
        rgb_image im;
        ASSERT_TRUE(render_svg(dir + "/figures/" + name, 1.0, im)) << name;
        long ink = 0, colour = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const unsigned char* p = im.at(x, y);
                ink += dark(p);
                colour += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80;
            }
        EXPECT_GT(ink, 200) << name;
        EXPECT_GT(colour, 50) << name;
    }
}

}  // namespace
