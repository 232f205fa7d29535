// One linkage group mapped on its own, and the mapped group's state written to and read from a
// file, exactly, so that the groups of one family can be mapped by separate runs.
#include "group_runs.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "stop.h"
#include "text_files.h"

// A group smaller than settings.min_group_markers is not mapped. Each member goes to left_out with
// status_group_too_small and same_as -1, and an empty group prints nothing. Otherwise map_group
// does the work and the wall time is reported.
group_map map_one_group(const marker_scores& data, int label, const std::vector<int>& members, const map_settings& settings) {
    group_map g;
    g.group = label;
    g.member_count = static_cast<int>(members.size());
    if (g.member_count < settings.min_group_markers) {
        for (int m : members) g.left_out.push_back({m, status_group_too_small, -1});
        if (g.member_count > 0)
            write_console("Group " + std::to_string(label) + ": " + std::to_string(g.member_count) + " markers, fewer than " +
                          std::to_string(settings.min_group_markers) + ": not mapped\n");
        return g;
    }
    write_console("Group " + std::to_string(label) + ": mapping " + std::to_string(g.member_count) + " markers ...\n");
    const auto start = std::chrono::steady_clock::now();
    // Assigning map_group's result replaces every field of g set above.
    g = map_group(data, label, members, settings);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char b[200];
    if (g.mapped)
        std::snprintf(b, sizeof b, "Group %d: %zu markers mapped, %.2f cM, %zu left out, %.1f s\n", label, g.markers.size(),
                      map_length(g), g.left_out.size(), seconds);
    else
        std::snprintf(b, sizeof b, "Group %d: not mapped (too few markers left to order), %.1f s\n", label, seconds);
    write_console(b);
    return g;
}

// The state file name adds "_LG", the label and ".mapgroup" to the stem, e.g. label 3 gives stem
// plus "_LG3.mapgroup".
std::string group_state_name(const std::string& stem, int label) {
    return file_name(stem, "_LG" + std::to_string(label) + ".mapgroup");
}

namespace {

// FNV-1a over the scores and parental dosages: enough to notice a state made from other data.
std::uint64_t score_checksum(const marker_scores& data) {
    // These are the 64-bit FNV offset basis and prime. Each int is folded in whole through its
    // unsigned bit pattern, not byte by byte. Scores come first, then p1, then p2, so the order of
    // the lists matters; marker names take no part.
    std::uint64_t h = 1469598103934665603ull;
    auto add = [&](int v) {
        h ^= static_cast<std::uint64_t>(static_cast<unsigned>(v));
        h *= 1099511628211ull;
    };
    for (int v : data.scores) add(v);
    for (int v : data.p1_dosage) add(v);
    for (int v : data.p2_dosage) add(v);
    return h;
}

// ---- writing: one line per item, "name count values..." ----

void put_line(out_file* out, const std::string& text) {
    // The text is added to the pending record, and end_record closes it as one line.
    out->pending += text;
    end_record(out);
}

// %a prints the double in hexadecimal floating point, exact to the last bit, e.g. 0.5 as 0x1p-1.
// strtod reads that form back to the same value, so every real survives the round trip unchanged.
std::string hex(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

template <class T>
void put_ints(out_file* out, const char* name, const std::vector<T>& v) {
    // The element count written after the name lets the reader check that no value is lost or
    // added.
    std::string line = std::string(name) + " " + std::to_string(v.size());
    for (T x : v) line += " " + std::to_string(x);
    put_line(out, line);
}

void put_doubles(out_file* out, const char* name, const std::vector<double>& v) {
    std::string line = std::string(name) + " " + std::to_string(v.size());
    for (double x : v) line += " " + hex(x);
    put_line(out, line);
}

// The first line holds the scalars in a fixed order, reals in hex and booleans as 0 or 1. The six
// list lines follow, and take_fit reads everything back in exactly this order.
void put_fit(out_file* out, const char* name, const multipoint_fit& f) {
    put_line(out, std::string(name) + " " + hex(f.error_rate) + " " + std::to_string(f.marker_rates ? 1 : 0) + " " +
                      std::to_string(f.pairing_changes ? 1 : 0) + " " + hex(f.pairing_change) + " " +
                      hex(f.log10_likelihood) + " " + std::to_string(f.iterations) + " " +
                      std::to_string(f.double_reduction ? 1 : 0) + " " + hex(f.paired_start) + " " + hex(f.reduced_start) + " " +
                      hex(f.reduced_share));
    put_doubles(out, "r", f.r);
    put_doubles(out, "individual_error", f.individual_error);
    put_doubles(out, "marker_rate", f.marker_rate);
    put_ints(out, "active", f.active);
    put_doubles(out, "marker_error", f.marker_error);
    put_doubles(out, "individual_switches", f.individual_switches);
}

// ---- reading: the same lines in the same order ----

struct state_reader {
    // fields[0] is the item name of the current line; next indexes the first unread field.
    in_file* in;
    std::vector<std::string_view> fields;
    std::size_t next = 0;
};

// Stops the program, reporting the file's full path and the number of the line being read.
[[noreturn]] void bad_state(const state_reader& r, const std::string& what) {
    stop_with_message("snp_map: " + full_path(r.in->path) + " line " + std::to_string(r.in->line_number) + ": " + what);
}

// Reads the next line, which must begin with `name`; its other fields follow in r.fields.
void take_line(state_reader& r, const char* name) {
    std::string_view line;
    if (!read_line(r.in, line)) bad_state(r, std::string("the file ends before its item ") + name);
    r.fields.clear();
    r.next = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        // A run of spaces gives empty pieces, which are dropped, so "a  b" yields two fields. A
        // blank line yields none and fails the name check below.
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (end > at) r.fields.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (r.fields.empty() || r.fields[0] != name) bad_state(r, std::string("expected the item ") + name);
    r.next = 1;
}

std::string_view field(state_reader& r) {
    if (r.next >= r.fields.size()) bad_state(r, "the line ends too soon");
    return r.fields[r.next++];
}

long long integer(state_reader& r) {
    // The field is copied into a std::string because strtoll needs NUL-terminated text. The whole
    // field must be consumed, so "12x" or an empty field is refused.
    const std::string text(field(r));
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') bad_state(r, "\"" + text + "\" is not a whole number");
    return v;
}

double real(state_reader& r) {
    const std::string text(field(r));
    char* end = nullptr;
    // strtod accepts the hexadecimal form written by hex() as well as ordinary decimal text.
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') bad_state(r, "\"" + text + "\" is not a number");
    return v;
}

void line_done(state_reader& r) {
    // Called after the last field of a fixed-layout line, so a line with extra values is refused.
    if (r.next != r.fields.size()) bad_state(r, "the line has more values than it names");
}

// A line "name count values...": the values, each read by read_value (integer or real).
template <class T, class Read>
std::vector<T> take_values(state_reader& r, const char* name, Read read_value) {
    take_line(r, name);
    const long long n = integer(r);
    // The line holds the name and the count besides the values, so n must equal fields.size() - 2;
    // e.g. "r 3 a b c" has five fields. integer() has already required a second field, so the
    // subtraction cannot wrap.
    if (n < 0 || static_cast<std::size_t>(n) != r.fields.size() - 2) bad_state(r, "the count does not match the values");
    std::vector<T> v;
    v.reserve(static_cast<std::size_t>(n));
    for (long long k = 0; k < n; ++k) v.push_back(static_cast<T>(read_value(r)));
    return v;
}

template <class T>
std::vector<T> take_ints(state_reader& r, const char* name) {
    return take_values<T>(r, name, integer);
}

std::vector<double> take_doubles(state_reader& r, const char* name) {
    return take_values<double>(r, name, real);
}

// Reads exactly what put_fit writes: the scalar line in the same field order, any nonzero flag
// taken as true, then the six lists.
multipoint_fit take_fit(state_reader& r, const char* name) {
    multipoint_fit f;
    take_line(r, name);
    f.error_rate = real(r);
    f.marker_rates = integer(r) != 0;
    f.pairing_changes = integer(r) != 0;
    f.pairing_change = real(r);
    f.log10_likelihood = real(r);
    f.iterations = static_cast<int>(integer(r));
    f.double_reduction = integer(r) != 0;
    f.paired_start = real(r);
    f.reduced_start = real(r);
    f.reduced_share = real(r);
    line_done(r);
    f.r = take_doubles(r, "r");
    f.individual_error = take_doubles(r, "individual_error");
    f.marker_rate = take_doubles(r, "marker_rate");
    f.active = take_ints<unsigned>(r, "active");
    f.marker_error = take_doubles(r, "marker_error");
    f.individual_switches = take_doubles(r, "individual_switches");
    return f;
}

// The first line of every state file. A file with any other first line is refused at once by
// read_group_state.
constexpr const char* state_title = "snp_map group state, version 2";

}  // namespace

void write_group_state(const std::string& name, const marker_scores& data, const group_map& g) {
    out_file* out = open_output_staged(10, name);
    put_line(out, state_title);
    // The marker count, individual count and checksum are stored so that reading can refuse a
    // state made from other data.
    put_line(out, "family " + std::to_string(data.marker_count) + " " + std::to_string(data.individual_count) + " " +
                      std::to_string(score_checksum(data)));
    put_line(out, "group " + std::to_string(g.group) + " " + std::to_string(g.member_count) + " " + std::to_string(g.mapped ? 1 : 0));
    // Mapped markers are written as parallel lists in marker order. phase_lod holds two values per
    // marker, and p1 and p2 four per marker.
    std::vector<int> numbers, same, status;
    std::vector<double> position, lod, error;
    std::vector<int> p1, p2;
    for (const mapped_marker& m : g.markers) {
        numbers.push_back(m.file_number);
        same.push_back(m.same_as);
        position.push_back(m.position);
        lod.push_back(m.phase_lod[0]);
        lod.push_back(m.phase_lod[1]);
        error.push_back(m.error_rate);
        p1.insert(p1.end(), m.p1.begin(), m.p1.end());
        p2.insert(p2.end(), m.p2.begin(), m.p2.end());
    }
    put_ints(out, "marker", numbers);
    put_ints(out, "same_as", same);
    put_doubles(out, "position", position);
    put_doubles(out, "phase_lod", lod);
    put_doubles(out, "error_rate", error);
    put_ints(out, "p1", p1);
    put_ints(out, "p2", p2);
    // numbers and same are reused for the left-out lists, so they are emptied first.
    numbers.clear();
    same.clear();
    for (const left_out_marker& m : g.left_out) {
        numbers.push_back(m.file_number);
        status.push_back(m.status);
        same.push_back(m.same_as);
    }
    put_ints(out, "left_out", numbers);
    put_ints(out, "left_out_status", status);
    put_ints(out, "left_out_same_as", same);
    put_ints(out, "left_out_individuals", g.left_out_individuals);
    put_ints(out, "model_markers", g.model_markers);
    std::vector<int> phase;
    for (const auto& codes : g.model.phase) phase.insert(phase.end(), codes.begin(), codes.end());
    put_line(out, "model " + std::to_string(g.model.count) + " " + std::to_string(g.model.individual_count));
    put_ints(out, "model_phase", phase);
    // Scores go out as one run of characters with no spaces, one per score, each as '0' plus its
    // value. For an empty model the line ends in a space with no run, and the reader allows that.
    std::string scores = "model_scores " + std::to_string(g.model.score.size()) + " ";
    for (std::uint8_t s : g.model.score) scores += static_cast<char>('0' + s);
    put_line(out, scores);
    put_fit(out, "fit", g.fit);
    put_fit(out, "printed", g.printed);
    // The closing item lets the reader detect a file cut short.
    put_line(out, "end");
    close_output(out);
}

group_map read_group_state(const std::string& name, const marker_scores& data, int label, const std::vector<int>& members) {
    // The title must match exactly. After it come family, group and then every item in the order
    // write_group_state puts them.
    state_reader r{open_input(11, name), {}, 0};
    std::string_view line;
    if (!read_line(r.in, line) || line != state_title)
        bad_state(r, "not a state file of this version of snp_map --group (map the group again)");
    take_line(r, "family");
    // The checksum is compared as decimal text rather than parsed, since a 64-bit unsigned value
    // can exceed the range of long long. The fields are taken left to right in the order written.
    if (integer(r) != data.marker_count || integer(r) != data.individual_count ||
        std::string(field(r)) != std::to_string(score_checksum(data)))
        bad_state(r, "made from another marker file (map the group again with snp_map --group " + std::to_string(label) + ")");
    line_done(r);
    group_map g;
    take_line(r, "group");
    g.group = static_cast<int>(integer(r));
    g.member_count = static_cast<int>(integer(r));
    g.mapped = integer(r) != 0;
    line_done(r);
    // The stored label and member count must agree with the grouping of the current run.
    if (g.group != label || g.member_count != static_cast<int>(members.size()))
        bad_state(r, "the state of another group (map group " + std::to_string(label) + " again with snp_map --group " +
                         std::to_string(label) + ")");

    const std::vector<int> numbers = take_ints<int>(r, "marker");
    const std::vector<int> same = take_ints<int>(r, "same_as");
    const std::vector<double> position = take_doubles(r, "position");
    const std::vector<double> lod = take_doubles(r, "phase_lod");
    const std::vector<double> error = take_doubles(r, "error_rate");
    const std::vector<int> p1 = take_ints<int>(r, "p1");
    const std::vector<int> p2 = take_ints<int>(r, "p2");
    const std::size_t n = numbers.size();
    // Lengths are checked before any indexing; e.g. 3 mapped markers need 6 phase_lod values and
    // 12 each in p1 and p2.
    if (same.size() != n || position.size() != n || lod.size() != 2 * n || error.size() != n || p1.size() != 4 * n ||
        p2.size() != 4 * n)
        bad_state(r, "the lists of the mapped markers differ in length");
    for (std::size_t k = 0; k < n; ++k) {
        mapped_marker m;
        m.file_number = numbers[k];
        m.same_as = same[k];
        m.position = position[k];
        m.phase_lod[0] = lod[2 * k];
        m.phase_lod[1] = lod[2 * k + 1];
        m.error_rate = error[k];
        for (int j = 0; j < 4; ++j) {
            m.p1[j] = p1[4 * k + j];
            m.p2[j] = p2[4 * k + j];
        }
        g.markers.push_back(m);
    }
    const std::vector<int> left = take_ints<int>(r, "left_out");
    const std::vector<int> status = take_ints<int>(r, "left_out_status");
    const std::vector<int> left_same = take_ints<int>(r, "left_out_same_as");
    if (status.size() != left.size() || left_same.size() != left.size()) bad_state(r, "the lists of the markers left out differ in length");
    for (std::size_t k = 0; k < left.size(); ++k) g.left_out.push_back({left[k], status[k], left_same[k]});
    g.left_out_individuals = take_ints<int>(r, "left_out_individuals");
    g.model_markers = take_ints<int>(r, "model_markers");

    take_line(r, "model");
    g.model.count = static_cast<int>(integer(r));
    g.model.individual_count = static_cast<int>(integer(r));
    line_done(r);
    const std::vector<int> phase = take_ints<int>(r, "model_phase");
    // The negative check comes first so that the conversion to size_t in the product cannot wrap.
    if (g.model.count < 0 || phase.size() != 8 * static_cast<std::size_t>(g.model.count)) bad_state(r, "the model's phases do not match its markers");
    for (int k = 0; k < g.model.count; ++k) {
        std::array<int, 8> codes{};
        for (int j = 0; j < 8; ++j) codes[j] = phase[8 * static_cast<std::size_t>(k) + j];
        g.model.phase.push_back(codes);
    }
    take_line(r, "model_scores");
    const long long score_count = integer(r);
    // With an empty score run the line holds only the name and the count, so the run is taken only
    // if present. Its length must then equal count times individuals, e.g. 2 markers and 128
    // individuals need 256 characters.
    const std::string_view scores = r.next < r.fields.size() ? field(r) : std::string_view{};
    line_done(r);
    if (score_count != static_cast<long long>(g.model.count) * g.model.individual_count ||
        static_cast<long long>(scores.size()) != score_count)
        bad_state(r, "the model's scores do not match its markers and individuals");
    // Each character converts back to its score by subtracting '0'.
    for (char c : scores) g.model.score.push_back(static_cast<std::uint8_t>(c - '0'));
    g.fit = take_fit(r, "fit");
    g.printed = take_fit(r, "printed");
    take_line(r, "end");
    // the file numbers must be markers of the file
    for (const mapped_marker& m : g.markers)
        if (m.file_number < 0 || m.file_number >= data.marker_count) bad_state(r, "a marker number outside the file");
    for (const left_out_marker& m : g.left_out)
        if (m.file_number < 0 || m.file_number >= data.marker_count) bad_state(r, "a marker number outside the file");
    // The input is closed only when every check has passed, since any failure stops the program
    // before this.
    close_input(r.in);
    return g;
}
