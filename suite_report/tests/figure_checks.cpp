// Test support for the figures: XML well-formedness and rendering to pixels.
#include "figure_checks.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "run_program.h"

#ifdef SUITE_HAVE_PNG
#include <png.h>
#endif

namespace {

// These are the characters accepted in tag and attribute names; ':' lets namespaced names like
// xlink:href pass.
bool name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
}

// Checks the character data from `from` to `to` for bare '<' and unknown entities.
std::string text_problem(const std::string& t, std::size_t from, std::size_t to) {
    // Each '&' must be closed by a ';' within the range and name one of the five XML entities or a
    // '#' reference. So "&nbsp;" is reported as unknown. i jumps to the ';' before the next
    // character is checked.
    for (std::size_t i = from; i < to; ++i) {
        if (t[i] == '<') return "bare '<' at byte " + std::to_string(i);
        if (t[i] != '&') continue;
        const std::size_t semi = t.find(';', i);
        if (semi == std::string::npos || semi > to) return "'&' without ';' at byte " + std::to_string(i);
        const std::string entity = t.substr(i + 1, semi - i - 1);
        static const std::set<std::string> known = {"amp", "lt", "gt", "quot", "apos"};
        if (!known.count(entity) && !(entity.size() > 1 && entity[0] == '#')) return "unknown entity &" + entity + ";";
        i = semi;
    }
    return {};
}

}  // namespace

// Checks the text in one left-to-right pass and returns the first problem found, or an empty
// string. A stack of open tag names enforces nesting, and roots counts the elements opened at
// depth zero.
std::string xml_problem(const std::string& t) {
    std::vector<std::string> open;
    int roots = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        const std::size_t lt = t.find('<', i);
        const std::size_t end_text = lt == std::string::npos ? t.size() : lt;
        if (std::string p = text_problem(t, i, end_text); !p.empty()) return p;
        // Only whitespace may stand between the declaration, comments and the root element.
        if (open.empty() && t.find_first_not_of(" \t\r\n", i) < end_text) return "text outside the root element";
        if (lt == std::string::npos) break;
        // The XML declaration is accepted only at byte 0.
        if (t.compare(lt, 5, "<?xml") == 0) {
            if (lt != 0) return "XML declaration not at the start";
            const std::size_t e = t.find("?>", lt);
            if (e == std::string::npos) return "unclosed XML declaration";
            i = e + 2;
            continue;
        }
        if (t.compare(lt, 4, "<!--") == 0) {
            const std::size_t e = t.find("-->", lt);
            if (e == std::string::npos) return "unclosed comment";
            i = e + 3;
            continue;
        }
        std::size_t p = lt + 1;
        const bool closing = p < t.size() && t[p] == '/';
        if (closing) ++p;
        const std::size_t name_start = p;
        while (p < t.size() && name_char(t[p])) ++p;
        const std::string name = t.substr(name_start, p - name_start);
        if (name.empty()) return "tag without a name at byte " + std::to_string(lt);
        if (closing) {
            while (p < t.size() && std::isspace(static_cast<unsigned char>(t[p]))) ++p;
            if (p >= t.size() || t[p] != '>') return "malformed end tag </" + name;
            // An end tag must close the innermost open element, so "<a><b></a>" is reported.
            if (open.empty() || open.back() != name) return "</" + name + "> does not close <" + (open.empty() ? "" : open.back()) + ">";
            open.pop_back();
            i = p + 1;
            continue;
        }
        std::set<std::string> attributes;
        for (;;) {
            while (p < t.size() && std::isspace(static_cast<unsigned char>(t[p]))) ++p;
            if (p >= t.size()) return "unclosed tag <" + name;
            // "/>" ends an empty element; the check on p + 1 keeps the lookahead inside the text.
            if (t[p] == '>' || (t[p] == '/' && p + 1 < t.size() && t[p + 1] == '>')) break;
            const std::size_t a = p;
            while (p < t.size() && name_char(t[p])) ++p;
            const std::string attribute = t.substr(a, p - a);
            if (attribute.empty() || p >= t.size() || t[p] != '=') return "malformed attribute in <" + name + ">";
            // insert returns false for a name already seen, which catches a repeated attribute.
            if (!attributes.insert(attribute).second) return "attribute " + attribute + " twice in <" + name + ">";
            ++p;
            if (p >= t.size() || (t[p] != '"' && t[p] != '\'')) return "unquoted attribute " + attribute;
            // The value ends at the next quote of the same kind, so the other kind may appear
            // inside it.
            const std::size_t close = t.find(t[p], p + 1);
            if (close == std::string::npos) return "unclosed attribute value " + attribute;
            if (std::string problem = text_problem(t, p + 1, close); !problem.empty()) return problem + " in " + attribute;
            p = close + 1;
        }
        const bool empty_element = t[p] == '/';
        // roots counts the elements that open while nothing is open, so a second top-level element
        // is reported.
        if (open.empty() && ++roots > 1) return "a second root element <" + name + ">";
        if (!empty_element) open.push_back(name);
        // Skips past ">" or "/>". An empty element is never pushed, so it needs no end tag.
        i = p + (empty_element ? 2 : 1);
    }
    if (!open.empty()) return "<" + open.back() + "> is not closed";
    // Reached with an empty stack, so roots == 0 here means the text held no element at all.
    if (roots != 1) return "no root element";
    return {};
}

// An empty string means figures can be rendered. Otherwise the text gives the reason, so tests
// that need pixels can be skipped.
std::string rendering_unavailable() {
#ifndef SUITE_HAVE_PNG
    return "the PNG library was not found at build time";
#else
    if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
        return "rsvg-convert is not installed (Debian package librsvg2-bin)";
    return {};
#endif
}

bool render_svg(const std::string& svg_path, double zoom, rgb_image& image) {
#ifndef SUITE_HAVE_PNG
    (void)svg_path, (void)zoom, (void)image;
    return false;
#else
    // rsvg-convert writes the PNG beside the SVG, with ".png" appended to its path, on a white
    // background at the given zoom.
    const std::string png_path = svg_path + ".png";
    const std::string command = "rsvg-convert -z " + std::to_string(zoom) + " -b white -o '" + png_path + "' '" + svg_path + "'";
    if (std::system(command.c_str()) != 0) return false;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, png_path.c_str())) return false;
    // The format is set after begin_read, so finish_read converts any PNG to packed 8-bit RGB.
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    // For RGB, PNG_IMAGE_SIZE is width × height × 3 bytes. The stride of 0 passed below means rows
    // are packed with no padding.
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    const bool ok = png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
    // The libpng image is freed whether or not the read succeeded; ok carries the result.
    png_image_free(&png);
    return ok;
#endif
}
