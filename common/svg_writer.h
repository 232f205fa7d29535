// Standalone SVG figures built in memory: shapes and text placed in points, written as one file
// that needs no font, script or style from elsewhere.
#pragma once
#include <span>
#include <string>
#include <string_view>

// How a shape is painted. Colours are CSS colours ("#0072B2", "none").
struct svg_style {
    std::string_view fill = "none";
    double fill_opacity = 1.0;
    std::string_view stroke = "none";
    double stroke_width = 1.0;      // points
    std::string_view dash = {};     // stroke-dasharray in points, e.g. "4 2"; empty for a solid line
    bool crisp = false;             // edges on whole pixels: no seams between touching cells
};

// How a text is set. The point (x, y) is on the baseline: at the text's start, middle or end.
struct svg_font {
    double size = 9.0;                      // points
    std::string_view anchor = "start";      // start, middle, end
    std::string_view fill = "#000000";
    bool bold = false;
    bool italic = false;
    double rotate = 0.0;                    // degrees, clockwise about (x, y)
};

// A document being built: its size in points and the elements written so far.
struct svg_document {
    double width = 0.0;
    double height = 0.0;
    std::string body;
};

svg_document svg_begin(double width, double height);

void svg_line(svg_document& doc, double x1, double y1, double x2, double y2, const svg_style& style);
void svg_rect(svg_document& doc, double x, double y, double width, double height, const svg_style& style);
void svg_circle(svg_document& doc, double cx, double cy, double radius, const svg_style& style);
// An open line through the points (xs[i], ys[i]); closed and filled when `closed`.
void svg_polyline(svg_document& doc, std::span<const double> xs, std::span<const double> ys, const svg_style& style,
                  bool closed = false);
// A path in SVG path notation ("M 1 2 L 3 4 ..."), for many segments in one element.
void svg_path(svg_document& doc, std::string_view path_data, const svg_style& style);
void svg_text(svg_document& doc, double x, double y, std::string_view text, const svg_font& font);

// A group of elements with a tooltip title (shown by viewers on hovering); groups may nest.
void svg_group_begin(svg_document& doc, std::string_view title = {});
void svg_group_end(svg_document& doc);

// The whole file: XML declaration, the root element sized in points with a white background,
// the document's title and description (for screen readers and file browsers), the body.
std::string svg_finish(const svg_document& doc, std::string_view title, std::string_view description);

// The width in points of a text at a font size, from the widths of a common sans-serif face
// (a little generous, so that labels spaced by it do not touch).
double svg_text_width(std::string_view text, double size);

// Text with the XML special characters written as entities; bytes that XML 1.0 forbids
// (control characters other than tab and line ends) become '?'.
std::string svg_escape(std::string_view text);

// A coordinate with at most two decimals and no trailing zeros ("12.5", "3", "-0.25").
std::string svg_number(double value);
