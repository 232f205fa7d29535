// Test support for the figures: an XML well-formedness check, and rendering an SVG file to pixels
// with rsvg-convert (when it is installed and the PNG library was found at build time).
#pragma once
#include <string>
#include <vector>

// Empty when the text is well-formed XML (one root element, tags nested and closed, attributes
// quoted and unique, entities known, no stray '<' or '&'); otherwise what is wrong and where.
std::string xml_problem(const std::string& text);

struct rgb_image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;   // 3 bytes per pixel, rows from the top
    const unsigned char* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Why figures cannot be rendered here (no rsvg-convert, no PNG library), or empty when they can.
std::string rendering_unavailable();
// Renders an SVG file at `zoom` times its size (1 point = 1.33 pixels at zoom 1); false on failure.
bool render_svg(const std::string& svg_path, double zoom, rgb_image& image);
