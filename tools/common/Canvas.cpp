/*
 * Mixes colours into a buffer of three bytes a pixel, stored row by row from the top and white at
 * the start. Segments, boxes and text all end in blend, one pixel at a time; text gets there
 * through fill, with one box for each set font pixel. segment and fill clip to the picture first,
 * because blend checks no bounds.
 */
#include "common/Canvas.h"

#include "common/BitmapFont.h"
#include "common/OwnedFile.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace WT {

const Rgb toolPalette[12] = {{46, 125, 50},  {21, 67, 160},  {198, 40, 40},   {106, 27, 154},
                             {0, 131, 143},  {239, 108, 0},  {55, 71, 79},    {173, 20, 87},
                             {85, 139, 47},  {69, 39, 160},  {121, 85, 72},   {0, 105, 92}};

Canvas::Canvas(uint32_t width, uint32_t height)
    : width_(width), height_(height), pixels_(size_t(width) * height * 3, 255) {}

void Canvas::segment(double x0, double y0, double r0, double x1, double y1, double r1, Rgb colour) {
    // The extra pixel leaves room for the soft edge, which reaches half a pixel beyond the radius.
    double reach = std::max(r0, r1) + 1;
    int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - reach)));
    int right = std::min(static_cast<int>(width_) - 1, static_cast<int>(std::ceil(std::max(x0, x1) + reach)));
    int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - reach)));
    int bottom = std::min(static_cast<int>(height_) - 1, static_cast<int>(std::ceil(std::max(y0, y1) + reach)));
    double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            // Distances are taken from the pixel's centre, so column 3 is measured at 3.5.
            double px = x + 0.5 - x0, py = y + 0.5 - y0;
            // t places the nearest point of the segment, 0 at the first end and 1 at the second.
            // Clamping it gives round ends; a dot has no length to divide by, so it takes t = 0
            // and with it r0.
            double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
            double ex = px - t * dx, ey = py - t * dy;
            double radius = r0 + (r1 - r0) * t;
            // With radius 2, a distance of 1.5 gives full cover, 2 gives 0.5 and 2.5 gives none.
            double cover = std::clamp(radius + 0.5 - std::sqrt(ex * ex + ey * ey), 0.0, 1.0);
            if (cover > 0) blend(x, y, colour, cover);
        }
    }
}

void Canvas::fill(int left, int top, int width, int height, Rgb colour) {
    int right = std::min<int>(static_cast<int>(width_), left + width);
    int bottom = std::min<int>(static_cast<int>(height_), top + height);
    for (int y = std::max(0, top); y < bottom; ++y)
        for (int x = std::max(0, left); x < right; ++x) blend(x, y, colour, 1.0);
}

void Canvas::text(int left, int top, const std::string& text, int scale, Rgb colour, bool upwards) {
    int advance = 0;
    for (char c : text) {
        const unsigned char* columns = fontGlyph(c);
        for (int column = 0; column < fontGlyphWidth; ++column) {
            for (int row = 0; row < fontGlyphHeight; ++row) {
                if (!(columns[column] & (1 << row))) continue;
                int along = advance + column * scale, across = row * scale;
                // Turned text advances towards smaller y, and a box grows downwards from its top,
                // hence the further scale: at top 50 and scale 2, the first column fills rows 48
                // and 49.
                if (upwards)
                    fill(left + across, top - along - scale, scale, scale, colour);
                else
                    fill(left + along, top + across, scale, scale, colour);
            }
        }
        advance += (fontGlyphWidth + 1) * scale;
    }
}

int Canvas::textWidth(const std::string& text, int scale) {
    // The gap after the last character is left out: two characters at scale 2 take 2 * 6 * 2 - 2 =
    // 22 pixels.
    return text.empty() ? 0 : static_cast<int>(text.size()) * (fontGlyphWidth + 1) * scale - scale;
}

int Canvas::textHeight(int scale) { return fontGlyphHeight * scale; }

bool Canvas::writePng(const std::wstring& path) const {
    std::vector<unsigned char> bytes;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(context);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    // Encoded in memory before the file is opened, so a failed encoding leaves an existing file as
    // it was.
    if (!stbi_write_png_to_func(append, &bytes, static_cast<int>(width_), static_cast<int>(height_), 3,
                                pixels_.data(), static_cast<int>(width_ * 3)))
        return false;
    OwnedFile f(_wfopen(path.c_str(), L"wb"));
    if (!f) return false;
    // fwrite may only have filled the stream's buffer; the flush brings out errors such as a full
    // disk.
    return std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() && flushedWithoutError(f.get());
}

// Needs x and y inside the picture and cover from 0 to 1; 255 mixed with 55 at 0.5 becomes 155.
void Canvas::blend(int x, int y, Rgb colour, double cover) {
    unsigned char* p = &pixels_[(size_t(y) * width_ + x) * 3];
    const unsigned char c[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(std::lround(p[i] + (c[i] - p[i]) * cover));
}

} // namespace WT
