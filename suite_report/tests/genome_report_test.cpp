// The genome part of the report: qtl_genome's and snp_map's tables read as written, groups in
// their natural order, and a page that shows the genome first with the tables' own numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <sys/wait.h>

#include "colour_scales.h"
#include "figure_checks.h"
#include "report_contents.h"
#include "report_inputs.h"
#include "run_program.h"

namespace {

const std::string genome = std::string(FIXTURE_DIR) + "/genome";

// ---- readers ----

TEST(genome_reader, scan_thresholds_peaks_qtl_and_models) {
    genome_scan scan;
    std::string why;
    ASSERT_TRUE(parse_genome_scan(read_file(genome + "/gs_scan.tsv"), scan, why)) << why;
    EXPECT_EQ(scan.traits, (std::vector<std::string>{"TA", "TB"}));
    ASSERT_EQ(scan.groups.size(), 3u);   // in the file's order; the report sorts them
    EXPECT_EQ(scan.groups[0].group, "g_LG1");
    EXPECT_EQ(scan.groups[1].group, "g_LG10");
    EXPECT_EQ(scan.groups[0].positions, (std::vector<double>{0, 5, 10, 15, 20}));
    EXPECT_EQ(scan.groups[0].lods[0], (std::vector<double>{1, 3, 8, 4, 1}));
    EXPECT_EQ(scan.groups[2].lods[1], (std::vector<double>{0.3, 0.2, 0.1, 0.3}));

    std::vector<genome_thresholds> thresholds;
    ASSERT_TRUE(parse_genome_thresholds(read_file(genome + "/gs_thresholds.tsv"), thresholds, why)) << why;
    ASSERT_EQ(thresholds.size(), 2u);
    EXPECT_EQ(thresholds[1].trait, "TB");
    EXPECT_EQ(thresholds[1].lods[2].text, "4.75");
    EXPECT_DOUBLE_EQ(thresholds[1].lods[2].value, 4.75);

    std::vector<genome_peak> peaks;
    ASSERT_TRUE(parse_genome_peaks(read_file(genome + "/gs_peaks.tsv"), peaks, why)) << why;
    ASSERT_EQ(peaks.size(), 4u);
    EXPECT_TRUE(peaks[1].above_95);
    EXPECT_FALSE(peaks[2].above_95);
    EXPECT_EQ(peaks[1].support_to.text, "12.60");

    std::vector<genome_qtl> qtls;
    ASSERT_TRUE(parse_genome_qtls(read_file(genome + "/gs_qtl.tsv"), qtls, why)) << why;
    ASSERT_EQ(qtls.size(), 2u);
    EXPECT_EQ(qtls[0].group, "g_LG1");
    EXPECT_DOUBLE_EQ(qtls[0].effects[1].value, 0.52);
    EXPECT_DOUBLE_EQ(qtls[0].errors[1].value, 0.11);
    EXPECT_TRUE(std::isnan(qtls[0].effects[6].value));   // "NA": not estimable
    EXPECT_EQ(qtls[0].effects[6].text, "NA");
    EXPECT_EQ(qtls[1].lod_drop_one.text, "3.02");

    std::vector<model_step> steps;
    ASSERT_TRUE(parse_model_steps(read_file(genome + "/gs_models.tsv"), steps, why)) << why;
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[3].action, "final");
    EXPECT_TRUE(std::isnan(steps[3].position.value));
    EXPECT_EQ(steps[3].variance_pct.text, "33.25");
}

TEST(genome_reader, columns_found_by_name_and_bad_tables_refused) {
    // a column added at the end (and the order of the named ones) does not matter
    std::vector<genome_thresholds> rows;
    std::string why;
    ASSERT_TRUE(parse_genome_thresholds("seed\ttrait\tpermutations\tlod_90\tlod_95\tlod_99\textra\n"
                                        "7\tT\t0\tNA\tNA\tNA\tx\n",
                                        rows, why))
        << why;
    EXPECT_EQ(rows[0].trait, "T");
    EXPECT_TRUE(std::isnan(rows[0].lods[1].value));

    struct bad_case {
        const char* text;
        const char* why;
    };
    const bad_case bad[] = {
        {"", "it has no header line"},
        {"trait\tpermutations\tseed\tlod_90\tlod_95\n", "it has no column lod_99"},
        {"trait\tpermutations\tseed\tlod_90\tlod_95\tlod_99\nT\t100\t7\t3.1\t3.5\n", "line 2 has 5 fields, the header 6"},
        {"trait\tpermutations\tseed\tlod_90\tlod_95\tlod_99\r\nT\t100\t7\t3.1\tthree\t4.0\r\n",
         "line 2, column lod_95: \"three\" is not a number"}};
    for (const bad_case& c : bad) {
        std::vector<genome_thresholds> r;
        EXPECT_FALSE(parse_genome_thresholds(c.text, r, why)) << c.text;
        EXPECT_EQ(why, c.why);
    }
    genome_scan scan;
    EXPECT_FALSE(parse_genome_scan("group\tposition_cM\tT\nA\t0\t1\nB\t0\t1\nA\t1\t2\n", scan, why));
    EXPECT_EQ(why, "line 4: the rows of group A are not together");
}

TEST(map_report_reader, groups_with_their_numbers_as_written) {
    map_report r;
    std::string why;
    ASSERT_TRUE(parse_map_report(read_file(genome + "/g.mapout"), r, why)) << why;
    ASSERT_EQ(r.groups.size(), 4u);
    EXPECT_EQ(r.groups[0].map_file, "g_LG1.map");
    EXPECT_EQ(r.groups[0].markers.text, "5");
    EXPECT_EQ(r.groups[0].mapped.text, "4");
    EXPECT_EQ(r.groups[0].left_out.text, "1");
    EXPECT_EQ(r.groups[0].length.text, "20.00");
    EXPECT_EQ(r.groups[0].largest_gap.text, "10.00");
    // a group too small to map: its counts, no length, no map file
    EXPECT_EQ(r.groups[2].group, "3");
    EXPECT_EQ(r.groups[2].left_out.text, "2");
    EXPECT_EQ(r.groups[2].length.text, "NA");
    EXPECT_EQ(r.groups[2].map_file, "");
    EXPECT_EQ(r.groups[3].group, "10");

    map_report broken;
    EXPECT_FALSE(parse_map_report("Linkage group 1\r\n  markers in the group 5, mapped 4, left out 1\r\n", broken, why));
    EXPECT_EQ(why, "line 1: group 1 lacks its length and largest gap");
    EXPECT_FALSE(parse_map_report("snp_map\r\n", broken, why));
}

// ---- group names ----

TEST(group_names, natural_order_and_short_labels) {
    struct order_case {
        const char* a;
        const char* b;
        bool less;
    };
    const order_case cases[] = {{"LG2", "LG10", true},   {"LG10", "LG2", false}, {"LG10", "LG11", true},
                                {"chr9.map", "chr10.map", true}, {"a", "b", true}, {"LG1", "LG1", false},
                                {"LG01", "LG1", false},  {"LG1", "LG01", true},  {"LG1", "LG1a", true},
                                {"x_LG2_b", "x_LG2_a", false}, {"99999999999999999999", "100000000000000000000", true}};
    for (const order_case& c : cases) EXPECT_EQ(natural_less(c.a, c.b), c.less) << c.a << " < " << c.b;

    const std::string dir = make_temp_dir("suite_report");
    for (const char* name : {"s_LG10.map", "s_LG2.map", "s_LG1.map", "s_LG12.map", "s_LG11.map"}) write_file(dir + "/" + name, "");
    EXPECT_EQ(files_ending_in(dir, ".map"), (std::vector<std::string>{"s_LG1.map", "s_LG2.map", "s_LG10.map", "s_LG11.map", "s_LG12.map"}));

    EXPECT_EQ(short_group_names({"b2721_LG1", "b2721_LG10"}), (std::vector<std::string>{"LG1", "LG10"}));
    EXPECT_EQ(short_group_names({"LG1", "LG2"}), (std::vector<std::string>{"LG1", "LG2"}));   // no separator: whole names
    EXPECT_EQ(short_group_names({"x_1", "x_2"}), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(short_group_names({"only_one"}), (std::vector<std::string>{"only_one"}));
}

// Every group of a grouping tree gets a colour of its own, however many there are.
TEST(colours, a_different_colour_for_every_group) {
    EXPECT_EQ(category_colour(0), palette_blue);
    std::vector<std::string> seen;
    for (int k = 0; k < 40; ++k) {
        const std::string c = category_colour(k);
        EXPECT_TRUE(std::regex_match(c, std::regex("#[0-9A-F]{6}"))) << c;
        EXPECT_EQ(std::find(seen.begin(), seen.end(), c), seen.end()) << "colour " << k << " repeats " << c;
        seen.push_back(c);
    }
}

// ---- the page ----

std::string genome_folder() {
    const std::string dir = make_temp_dir("suite_report");
    for (const auto& entry : std::filesystem::directory_iterator(genome)) copy_file(entry.path().string(), dir);
    return dir;
}

std::string run_report(const std::string& dir) {
    const std::string log = make_temp_dir("suite_report_console");
    const int status = std::system((std::string(SUITE_BIN_DIR) + "/suite_report '" + dir + "' >" + log + "/out 2>" + log + "/err").c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(log + "/err");
    return read_file(log + "/out");
}

// The rows of a tab-separated file as fields (the header first), read here independently.
std::vector<std::vector<std::string>> table_rows(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1) fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

std::string td(const std::string& text) { return "<td>" + text + "</td>"; }
std::string number(const std::string& text) { return "<td class=\"number\">" + text + "</td>"; }

// The texts stand in a page or figure in the order given (each found after the one before).
void expect_in_order(const std::string& text, const std::vector<std::string>& items, const std::string& where) {
    std::size_t from = 0;
    for (const std::string& item : items) {
        const std::size_t at = text.find(item, from);
        ASSERT_NE(at, std::string::npos) << item << " not found in order in " << where;
        from = at + item.size();
    }
}

TEST(suite_report_genome, page_shows_the_genome_first_with_the_tables_numbers) {
    const std::string dir = genome_folder();
    // a pair file and a grouping tree too, so that every section has its content
    for (const char* name : {"fx.SNPpwd", "fx.SNPchi", "fx.map"}) copy_file(std::string(FIXTURE_DIR) + "/small/" + name, dir);
    const std::string console = run_report(dir);
    const std::string page = read_file(dir + "/report.html");

    // the results first, the detail they rest on after
    expect_in_order(page, {"id=\"genome\"", "id=\"qtl\"", "id=\"models\"", "id=\"maps\"", "id=\"groups\"", "id=\"pairs\"", "id=\"notes\""},
                    "the page");
    // beside a genome scan, the single-group mapping is not reported missing
    EXPECT_EQ(console.find("Lodprof.out"), std::string::npos) << console;
    EXPECT_NE(page.find("the genome scan above maps every group"), std::string::npos);

    // every QTL row as the table writes it
    const auto qtl = table_rows(dir + "/gs_qtl.tsv");
    for (std::size_t r = 1; r < qtl.size(); ++r) {
        const auto& f = qtl[r];
        const std::string row = td(f[0]) + td("Q" + f[1]) + td(f[2]) + number(f[3]) + td(f[4] + " \u2013 " + f[5]) + number(f[6]) + number(f[7]);
        EXPECT_NE(page.find(row), std::string::npos) << row;
    }
    // each trait's thresholds and its final model
    const auto thresholds = table_rows(dir + "/gs_thresholds.tsv");
    const auto models = table_rows(dir + "/gs_models.tsv");
    for (std::size_t r = 1; r < thresholds.size(); ++r) {
        const auto& f = thresholds[r];
        std::string row = td(f[0]) + number(f[1]) + number(f[3]) + number(f[4]) + number(f[5]);
        int count = 0;
        for (std::size_t q = 1; q < qtl.size(); ++q) count += qtl[q][0] == f[0];
        row += number(std::to_string(count));
        for (const auto& m : models)
            if (m[0] == f[0] && m[2] == "final") row += number(m[6]) + number(m[8]);
        EXPECT_NE(page.find(row), std::string::npos) << row;
    }
    // the maps' numbers as snp_map's report gives them, groups in natural order, the unmapped group too
    const std::regex group("Linkage group (\\d+)\\r?\\n  markers in the group (\\d+), mapped (\\d+), left out (\\d+)\\r?\\n"
                           "  length ([0-9.]+) cM, largest gap ([0-9.]+) cM[^\\n]*\\n[^\\n]*map file (\\S+)\\.map");
    const std::string mapout = read_file(dir + "/g.mapout");
    int rows = 0;
    for (auto it = std::sregex_iterator(mapout.begin(), mapout.end(), group); it != std::sregex_iterator(); ++it, ++rows) {
        const std::smatch& m = *it;
        const std::string row = td(m[7]) + number(m[2]) + number(m[3]) + number(m[4]) + number(m[5]) + number(m[6]);
        EXPECT_NE(page.find(row), std::string::npos) << row;
    }
    EXPECT_EQ(rows, 3);
    EXPECT_NE(page.find(td("g group 3 (not mapped)") + number("2") + number("0") + number("2") + number("NA")), std::string::npos);
    expect_in_order(page, {"<td>g_LG1</td><td class=\"number\">5", "<td>g_LG2</td>", "<td>g_LG10</td>", "<td>fx*</td>"}, "the maps table");

    // the figures: the groups in natural order along the genome, the thresholds, the QTL and their effects
    const std::string lod = read_file(dir + "/figures/genome_gs_TA.svg");
    expect_in_order(lod, {"<title>LG1</title>", "<title>LG2</title>", "<title>LG10</title>"}, "genome_gs_TA.svg");
    for (const char* text : {"95% 4.05", "99% 4.43", "TA Q1: g_LG1 at 10.0 cM, support interval 7.80-12.20 cM, LOD drop-one 6.91"})
        EXPECT_NE(lod.find(text), std::string::npos) << text;
    const std::string effects = read_file(dir + "/figures/effects_gs_TA.svg");
    EXPECT_NE(effects.find("Q1: LG1 at 10.0 cM: h1 -0.410 h2 0.520"), std::string::npos);
    EXPECT_NE(effects.find("h7 NA"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/figures/effects_gs_TB.svg"));   // TB: no QTL in its model
    expect_in_order(read_file(dir + "/figures/genome_map.svg"), {">LG1<", ">LG2<", ">LG10<"}, "genome_map.svg");
    // each QTL bar on a map carries its trait
    EXPECT_NE(read_file(dir + "/figures/map_g_LG2.svg").find(">TA Q2</text>"), std::string::npos);
    // a trait without a QTL is folded; the heatmaps are folded, after everything else
    EXPECT_NE(page.find("<summary>Genome-wide LOD of TB (no QTL in its model)</summary>"), std::string::npos);
    expect_in_order(page, {"id=\"pairs\"", "<details><summary>Pairwise linkage in fx (3 markers)</summary>\r\n<figure><img src=\"figures/heatmap_fx.svg\""}, "the page");
}

// A run with --single (or one made before the model search): the scan, thresholds and peaks.
TEST(suite_report_genome, without_the_model_the_peaks_are_shown) {
    const std::string dir = genome_folder();
    std::filesystem::remove(dir + "/gs_qtl.tsv");
    std::filesystem::remove(dir + "/gs_models.tsv");
    const std::string console = run_report(dir);
    EXPECT_NE(console.find("no multiple-QTL model (a run with --single, or one made before the model search) (gs_qtl.tsv is not there)"),
              std::string::npos) << console;
    const std::string page = read_file(dir + "/report.html");
    const auto peaks = table_rows(dir + "/gs_peaks.tsv");
    for (std::size_t r = 1; r < peaks.size(); ++r) {
        const auto& f = peaks[r];
        const std::string row = td(f[0]) + td(f[1]) + number(f[2]) + number(f[3]) + td(f[4] + " \u2013 " + f[5]) + number(f[6]);
        EXPECT_EQ(page.find(row) != std::string::npos, f[7] == "yes") << row;
    }
    EXPECT_EQ(page.find("QTL of the final models"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/figures/effects_gs_TA.svg"));
    const std::string lod = read_file(dir + "/figures/genome_gs_TA.svg");
    EXPECT_NE(lod.find("TA: peak on g_LG2 at 10.0 cM, LOD 4.50, support interval 7.20-12.60 cM"), std::string::npos);
    EXPECT_NE(read_file(dir + "/figures/map_g_LG2.svg").find(">TA</text>"), std::string::npos);
}

// Markers at one position keep their own phases: one cell per carried allele, each on its own row.
TEST(suite_report_genome, every_marker_has_its_own_phase_row) {
    const std::string dir = genome_folder();
    run_report(dir);
    const std::string svg = read_file(dir + "/figures/map_g_LG1.svg");
    // P1's cells (a1 on homologue 1, a2 on 2, a3 on 3, a4 none): three, at three heights and places
    const std::smatch path = [&] {
        std::smatch m;
        std::regex_search(svg, m, std::regex("<path d=\"([^\"]*)\" fill=\"#D55E00\""));
        return m;
    }();
    ASSERT_FALSE(path.empty());
    const std::string d = path[1];
    const std::regex cell("M([0-9.]+) ([0-9.]+)h");
    std::vector<double> xs, ys;
    for (auto it = std::sregex_iterator(d.begin(), d.end(), cell); it != std::sregex_iterator(); ++it)
        xs.push_back(std::stod((*it)[1])), ys.push_back(std::stod((*it)[2]));
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_LT(xs[0], xs[1]);
    EXPECT_LT(xs[1], xs[2]);
    // a2 and a3 share 10 cM but stand a row apart
    EXPECT_GE(ys[2] - ys[1], 8.0);
}

// Pairs whose LOD is below 1 are neither light nor dark but grey, in both triangles.
TEST(suite_report_genome, weak_pairs_are_grey_in_the_heatmap) {
    const std::string dir = make_temp_dir("suite_report");
    for (const char* name : {"fx.SNPpwd", "fx.map"}) copy_file(std::string(FIXTURE_DIR) + "/small/" + name, dir);
    run_report(dir);
    const std::string svg = read_file(dir + "/figures/heatmap_fx.svg");
    // m1-m3 (LOD 0.5): its two cells, (row 1, column 3) and (row 3, column 1), in the grey path
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("<path d=\"([^\"]*)\" fill=\"#9C9C9C\"")));
    const std::string d = m[1];
    EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 2) << d;
}

// The marks stand where the tables put them: TA's QTL are at 10 cM on LG1 and on LG2, where its
// scan peaks (LOD 8 and 4.5), so each triangle above the plot stands over the top of its curve.
TEST(suite_report_genome, qtl_marks_over_their_peaks) {
    if (const std::string why = rendering_unavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::string dir = genome_folder();
    run_report(dir);
    rgb_image im;
    ASSERT_TRUE(render_svg(dir + "/figures/genome_gs_TA.svg", 2.0, im));
    auto near = [&](int x, int y, int r, int g, int b) {
        const unsigned char* p = im.at(x, y);
        return std::abs(p[0] - r) <= 30 && std::abs(p[1] - g) <= 30 && std::abs(p[2] - b) <= 30;
    };
    // the triangles: full green columns, in two runs from left to right
    std::vector<std::pair<int, int>> runs;   // first and last column
    int lowest = 0;
    for (int x = 0; x < im.width; ++x) {
        bool green = false;
        for (int y = 0; y < im.height / 3; ++y)
            if (near(x, y, 0x00, 0x9E, 0x73)) green = true, lowest = std::max(lowest, y);
        if (!green) continue;
        if (!runs.empty() && runs.back().second >= x - 1) runs.back().second = x;
        else runs.emplace_back(x, x);
    }
    ASSERT_EQ(runs.size(), 2u);
    // the top of the curve (blue) below them: anywhere (LG1's LOD 8), then right of halfway between
    // the triangles (LG2's 4.5; LG1 has fallen to LOD 1 at its end, LG10 stays below 1)
    auto top_of_curve = [&](int from_x, int to_x) {
        for (int y = lowest + 1; y < im.height; ++y)
            for (int x = from_x; x < to_x; ++x)
                if (near(x, y, 0x00, 0x72, 0xB2)) return x;
        return -1;
    };
    const double first = (runs[0].first + runs[0].second) / 2.0, second = (runs[1].first + runs[1].second) / 2.0;
    EXPECT_NEAR(top_of_curve(0, im.width), first, 4.0);
    EXPECT_NEAR(top_of_curve(static_cast<int>((first + second) / 2), im.width), second, 4.0);
}

// Every figure of the genome folder is well-formed and, where it can be rendered, not blank.
TEST(suite_report_genome, every_figure_well_formed_and_drawn) {
    const std::string dir = genome_folder();
    run_report(dir);
    int figures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/figures")) {
        ++figures;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(xml_problem(read_file(entry.path().string())), "") << name;
        if (!rendering_unavailable().empty()) continue;
        rgb_image im;
        ASSERT_TRUE(render_svg(entry.path().string(), 1.0, im)) << name;
        long ink = 0, colour = 0;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) {
                const unsigned char* p = im.at(x, y);
                ink += std::max({p[0], p[1], p[2]}) < 90;
                colour += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80;
            }
        EXPECT_GT(ink, 200) << name;
        EXPECT_GT(colour, 50) << name;
    }
    // TA and TB along the genome, TA's effects, all maps, and each group's map
    EXPECT_EQ(figures, 7);
}

}  // namespace
