// An RGB picture the tools draw into and write as a PNG: soft-edged
// segments and dots, filled boxes and text in a small built-in font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace WT {

struct Rgb {
    unsigned char r, g, b;
};

// Colours that stay apart from each other on white: green, dark blue, red, ...
extern const Rgb toolPalette[12];

class Canvas {
public:
    Canvas(uint32_t width, uint32_t height);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // A segment whose radius runs from r0 to r1, with soft edges; a dot when
    // both ends are the same point.
    void segment(double x0, double y0, double r0, double x1, double y1, double r1, Rgb colour);
    void fill(int left, int top, int width, int height, Rgb colour);
    // Printable ASCII from (left, top), each font pixel `scale` pixels wide;
    // `upwards` turns the text a quarter to the left, starting at the bottom.
    void text(int left, int top, const std::string& text, int scale, Rgb colour, bool upwards = false);
    static int textWidth(const std::string& text, int scale);
    static int textHeight(int scale);

    bool writePng(const std::wstring& path) const;

private:
    void blend(int x, int y, Rgb colour, double cover);

    uint32_t width_, height_;
    std::vector<unsigned char> pixels_;
};

} // namespace WT
