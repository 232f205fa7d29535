// Command-line parsing shared by every program: options, positional arguments, --help, --version.
#include "command_line.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "suite_version.h"
#include "text_files.h"

namespace {

// The program name for messages, set by the parser (messages name the program that failed).
std::string program_name_for(std::string_view program) { return std::string(program); }

// Linear search where the first entry with the name wins; nullptr when the name is unknown.
const known_option* find_known_option(std::span<const known_option> known_options, std::string_view name) {
    for (const known_option& s : known_options)
        if (name == s.name) return &s;
    return nullptr;
}

// Appends a missing final newline and flushes, since the callers exit straight after.
void write_out(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Scans from the end, so a repeated option takes its last value. For example, --work a --work b
// gives b.
int last_index(const command_options& options, std::string_view name) {
    for (int i = static_cast<int>(options.names.size()) - 1; i >= 0; --i)
        if (options.names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

// The program name is kept for the value checks after parsing.
std::string& current_program() {
    // A function-local static kept after parsing for the messages of option_integer and
    // option_real; it is empty until parse_command_line runs.
    static std::string name;
    return name;
}

}  // namespace

const char* suite_version() { return SUITE_VERSION; }

// Every usage error ends the program with status 2.
void usage_error(std::string_view program, std::string_view message) {
    const std::string p = program_name_for(program);
    std::fprintf(stderr, "%s: %.*s (try '%s --help')\n", p.c_str(), static_cast<int>(message.size()), message.data(),
                 p.c_str());
    std::fflush(stderr);
    std::exit(2);
}

command_options parse_command_line(int argc, char** argv, std::string_view program, std::span<const known_option> known_options,
                                   std::string_view usage, int min_positional, int max_positional) {
    current_program() = std::string(program);
    command_options options;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After --, every argument is positional. Before it, a lone "-" is positional, while "-x"
        // or "-" followed by anything is rejected as an unknown option.
        if (options_end || arg.size() < 2 || arg.substr(0, 2) != "--") {
            if (!options_end && arg.size() > 1 && arg[0] == '-') usage_error(program, "unknown option '" + std::string(arg) + "'");
            options.positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        std::string_view name = arg.substr(2);
        std::string value;
        bool has_value = false;
        // Splits at the first '=', so the value may itself contain '='.
        if (const std::size_t eq = name.find('='); eq != std::string_view::npos) {
            value = std::string(name.substr(eq + 1));
            name = name.substr(0, eq);
            has_value = true;
        }
        // --help and --version are checked before the table lookup, so every program has them;
        // they exit 0 without looking at later arguments.
        if (name == "help") {
            write_out(usage);
            std::exit(0);
        }
        if (name == "version") {
            write_out(std::string(program) + " " + SUITE_VERSION);
            std::exit(0);
        }
        const known_option* option = find_known_option(known_options, name);
        if (option == nullptr) usage_error(program, "unknown option '--" + std::string(name) + "'");
        // The next argument is taken as the value even if it starts with "--".
        if (option->takes_value && !has_value) {
            if (i + 1 >= argc) usage_error(program, "option '--" + std::string(name) + "' needs a value");
            value = argv[++i];
        } else if (!option->takes_value && has_value) {
            usage_error(program, "option '--" + std::string(name) + "' takes no value");
        }
        // names and values stay parallel; a flag stores an empty value.
        options.names.emplace_back(name);
        options.values.push_back(value);
    }
    const int n = static_cast<int>(options.positional.size());
    // A negative max_positional means no upper limit. For example, with max 2 and three
    // positionals, positional[2], the first one too many, is reported.
    if (n < min_positional || (max_positional >= 0 && n > max_positional)) {
        if (n < min_positional) usage_error(program, "missing argument");
        usage_error(program, "unexpected argument '" + options.positional[static_cast<std::size_t>(max_positional)] + "'");
    }
    return options;
}

void check_dialogue_arguments(int argc, char** argv, std::string_view program, std::string_view usage) {
    // With no arguments there is nothing to check; otherwise only --help and --version pass, since
    // no options or positionals are allowed.
    if (argc <= 1) return;
    parse_command_line(argc, argv, program, {}, usage, 0, 0);
}

bool has_option(const command_options& options, std::string_view name) { return last_index(options, name) >= 0; }

std::string option_text(const command_options& options, std::string_view name, std::string_view fallback) {
    const int i = last_index(options, name);
    return i < 0 ? std::string(fallback) : options.values[static_cast<std::size_t>(i)];
}

long long option_integer(const command_options& options, std::string_view name, long long fallback, long long first,
                         long long last) {
    const int i = last_index(options, name);
    if (i < 0) return fallback;
    const std::string& text = options.values[static_cast<std::size_t>(i)];
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be the number: "12x" stops end at 'x' and is rejected, and an overflow
    // sets ERANGE.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < first || v > last)
        usage_error(current_program(), "--" + std::string(name) + " must be a whole number from " + std::to_string(first) +
                                           " to " + std::to_string(last) + ", not '" + text + "'");
    return v;
}

double option_real(const command_options& options, std::string_view name, double fallback, double first, double last) {
    const int i = last_index(options, name);
    if (i < 0) return fallback;
    const std::string& text = options.values[static_cast<std::size_t>(i)];
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // isfinite rejects the "inf" and "nan" that strtod accepts.
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v < first || v > last) {
        char range[96];
        std::snprintf(range, sizeof range, "%g to %g", first, last);
        usage_error(current_program(), "--" + std::string(name) + " must be a number from " + range + ", not '" + text + "'");
    }
    return v;
}

std::string stem_argument(std::string_view program, const std::string& given,
                          std::initializer_list<std::string_view> extensions) {
    for (std::string_view extension : extensions) {
        // The extension must be a proper suffix, and the first one listed that matches wins. For
        // example, "fam.SNPloc" with ".SNPloc" gives "fam", while ".SNPloc" alone is kept as
        // given.
        if (given.size() <= extension.size() || !given.ends_with(extension)) continue;
        std::string stem = given.substr(0, given.size() - extension.size());
        write_console(std::string(program) + ": " + given + " is taken as the stem " + stem + "\n");
        return stem;
    }
    return given;
}

void warn_long_stem(std::string_view program, const std::string& stem, std::string_view readers) {
    // the dialogue programs are run in the stem's folder, so its name alone counts
    const std::size_t slash = stem.find_last_of('/');
    const std::string name = slash == std::string::npos ? stem : stem.substr(slash + 1);
    if (name.size() <= dialogue_stem_length) return;
    // The message goes straight to descriptor 2 with write, and its result is ignored.
    const std::string text = std::string(program) + ": warning: the stem " + name + " has " +
                             std::to_string(name.size()) + " characters; " + std::string(readers) +
                             " read at most " + std::to_string(dialogue_stem_length) +
                             " and will cut it: a shorter stem spares renaming the files\n";
    (void)!::write(2, text.data(), text.size());
}
