// Standalone SVG figures: elements appended as text, numbers in points with two decimals at most.
#include "svg_writer.h"

#include <cmath>
#include <cstdio>

namespace {

// The fill is always written, fill-opacity only below 1, and the stroke attributes only when the
// stroke is not "none", so stroke_width and dash do nothing on unstroked shapes. The colour and
// dash strings are inserted as given, without escaping.
void append_style(std::string& out, const svg_style& s) {
    out += " fill=\"";
    out += s.fill;
    out += '"';
    if (s.fill_opacity < 1.0) out += " fill-opacity=\"" + svg_number(s.fill_opacity) + '"';
    if (s.crisp) out += " shape-rendering=\"crispEdges\"";
    if (s.stroke != "none") {
        out += " stroke=\"";
        out += s.stroke;
        out += "\" stroke-width=\"" + svg_number(s.stroke_width) + '"';
        if (!s.dash.empty()) {
            out += " stroke-dasharray=\"";
            out += s.dash;
            out += '"';
        }
    }
}

// Advance widths of the printable ASCII characters, in thousandths of the font size, of the
// usual sans-serif faces (the metric-compatible ones agree).
constexpr short ascii_widths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space to /
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0 to ?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, // @ to O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P to _
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // ` to o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // p to ~

}  // namespace

// Non-finite values become 0. The value is printed with two decimals, then trailing zeros and a
// bare point are removed. For example, 2.5 gives "2.50" and then "2.5"; 100 gives "100.00" and
// then "100"; and -0.001 gives "-0.00", then "-0", then "0".
std::string svg_number(double value) {
    if (!std::isfinite(value)) value = 0.0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text = buffer;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

// Replaces the five XML-special characters with entities and control bytes other than tab, LF and
// CR with "?". Bytes from 0x80 up pass unchanged, so UTF-8 text is kept.
std::string svg_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') out += '?';
                else out += c;
        }
    }
    return out;
}

// An estimate of the drawn width. UTF-8 continuation bytes are skipped, so a multi-byte character
// counts once, through its lead byte, at 600 thousandths. For example, one two-byte character at
// size 10 gives 1.05 * 600 * 10 / 1000 = 6.3.
double svg_text_width(std::string_view text, double size) {
    double thousandths = 0.0;
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80 && u < 0xC0) continue;  // continuation bytes of a character already counted
        thousandths += (u >= 32 && u < 127) ? ascii_widths[u - 32] : 600;
    }
    return 1.05 * thousandths * size / 1000.0;
}

// Only the size is stored here. Elements are appended to the body in call order, so later ones
// paint over earlier ones.
svg_document svg_begin(double width, double height) {
    svg_document doc;
    doc.width = width;
    doc.height = height;
    return doc;
}

// A line whose stroke is "none" would not show, so a copy of the style gets black instead.
void svg_line(svg_document& doc, double x1, double y1, double x2, double y2, const svg_style& style) {
    doc.body += "<line x1=\"" + svg_number(x1) + "\" y1=\"" + svg_number(y1) + "\" x2=\"" + svg_number(x2) +
                "\" y2=\"" + svg_number(y2) + '"';
    svg_style s = style;
    if (s.stroke == "none") s.stroke = "#000000";
    append_style(doc.body, s);
    doc.body += "/>\n";
}

void svg_rect(svg_document& doc, double x, double y, double width, double height, const svg_style& style) {
    doc.body += "<rect x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" width=\"" + svg_number(width) +
                "\" height=\"" + svg_number(height) + '"';
    append_style(doc.body, style);
    doc.body += "/>\n";
}

void svg_circle(svg_document& doc, double cx, double cy, double radius, const svg_style& style) {
    doc.body += "<circle cx=\"" + svg_number(cx) + "\" cy=\"" + svg_number(cy) + "\" r=\"" + svg_number(radius) + '"';
    append_style(doc.body, style);
    doc.body += "/>\n";
}

// Points are paired only up to the shorter of xs and ys, and `closed` chooses a polygon over a
// polyline.
void svg_polyline(svg_document& doc, std::span<const double> xs, std::span<const double> ys, const svg_style& style,
                  bool closed) {
    doc.body += closed ? "<polygon points=\"" : "<polyline points=\"";
    for (std::size_t i = 0; i < xs.size() && i < ys.size(); ++i) {
        if (i > 0) doc.body += ' ';
        doc.body += svg_number(xs[i]) + ',' + svg_number(ys[i]);
    }
    doc.body += '"';
    append_style(doc.body, style);
    doc.body += " stroke-linejoin=\"round\"/>\n";
}

// The path data is inserted as given, without escaping.
void svg_path(svg_document& doc, std::string_view path_data, const svg_style& style) {
    doc.body += "<path d=\"";
    doc.body += path_data;
    doc.body += '"';
    append_style(doc.body, style);
    doc.body += "/>\n";
}

// Attributes at their defaults (start anchor, black fill) are left out. Rotation is in degrees
// about the text's own point (x, y).
void svg_text(svg_document& doc, double x, double y, std::string_view text, const svg_font& font) {
    doc.body += "<text x=\"" + svg_number(x) + "\" y=\"" + svg_number(y) + "\" font-size=\"" + svg_number(font.size) + '"';
    if (font.anchor != "start") {
        doc.body += " text-anchor=\"";
        doc.body += font.anchor;
        doc.body += '"';
    }
    if (font.fill != "#000000") {
        doc.body += " fill=\"";
        doc.body += font.fill;
        doc.body += '"';
    }
    if (font.bold) doc.body += " font-weight=\"bold\"";
    if (font.italic) doc.body += " font-style=\"italic\"";
    if (font.rotate != 0.0)
        doc.body += " transform=\"rotate(" + svg_number(font.rotate) + ' ' + svg_number(x) + ' ' + svg_number(y) + ")\"";
    doc.body += '>' + svg_escape(text) + "</text>\n";
}

// Each call must be matched by svg_group_end, or the group stays open in the finished figure.
void svg_group_begin(svg_document& doc, std::string_view title) {
    doc.body += "<g>";
    if (!title.empty()) doc.body += "<title>" + svg_escape(title) + "</title>";
    doc.body += '\n';
}

void svg_group_end(svg_document& doc) { doc.body += "</g>\n"; }

// The width and height are given in points, with a viewBox of the same numbers, so one user unit
// is one point. A white background is painted before the body. doc is not changed, so this can be
// called again.
std::string svg_finish(const svg_document& doc, std::string_view title, std::string_view description) {
    const std::string w = svg_number(doc.width);
    const std::string h = svg_number(doc.height);
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + "pt\" height=\"" + h +
           "pt\" viewBox=\"0 0 " + w + ' ' + h + "\" font-family=\"Arial, Helvetica, Liberation Sans, sans-serif\">\n";
    out += "<title>" + svg_escape(title) + "</title>\n";
    out += "<desc>" + svg_escape(description) + "</desc>\n";
    out += "<rect x=\"0\" y=\"0\" width=\"" + w + "\" height=\"" + h + "\" fill=\"#ffffff\"/>\n";
    out += doc.body;
    out += "</svg>\n";
    return out;
}
