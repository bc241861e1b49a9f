// A 5x7 pixel font of printable ASCII with a row below for descenders, for
// labels in the tools' pictures.
#pragma once

namespace WT {

constexpr int fontGlyphWidth = 5;
constexpr int fontGlyphHeight = 8;

// Five columns, left to right; bit 0 is the top row, bit 7 the descenders'. Characters outside
// printable ASCII get "?".
const unsigned char* fontGlyph(char c);

} // namespace WT
