#include "probe/StrokeImage.h"

#include "frame/UniqueStdioFile.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace WT {

namespace {

struct Rgb {
    unsigned char r, g, b;
};

// One colour per cursor number; the stylus (1) is dark blue, the eraser (2) red.
const Rgb palette[] = {{46, 125, 50},  {21, 67, 160},  {198, 40, 40},   {106, 27, 154},
                       {0, 131, 143},  {239, 108, 0},  {55, 71, 79},    {173, 20, 87},
                       {85, 139, 47},  {69, 39, 160},  {121, 85, 72},   {0, 105, 92}};

class Canvas {
public:
    Canvas(uint32_t width, uint32_t height) : width_(width), height_(height), pixels_(size_t(width) * height * 3, 255) {}

    // A segment whose radius runs from r0 to r1, with soft edges.
    void segment(double x0, double y0, double r0, double x1, double y1, double r1, Rgb colour) {
        double reach = std::max(r0, r1) + 1;
        int left = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - reach)));
        int right = std::min(static_cast<int>(width_) - 1, static_cast<int>(std::ceil(std::max(x0, x1) + reach)));
        int top = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - reach)));
        int bottom = std::min(static_cast<int>(height_) - 1, static_cast<int>(std::ceil(std::max(y0, y1) + reach)));
        double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                double px = x + 0.5 - x0, py = y + 0.5 - y0;
                double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
                double ex = px - t * dx, ey = py - t * dy;
                double radius = r0 + (r1 - r0) * t;
                double cover = std::clamp(radius + 0.5 - std::sqrt(ex * ex + ey * ey), 0.0, 1.0);
                if (cover > 0) blend(x, y, colour, cover);
            }
        }
    }

    bool writePng(const std::wstring& path) const {
        std::vector<unsigned char> bytes;
        auto append = [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<unsigned char>*>(context);
            out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        };
        if (!stbi_write_png_to_func(append, &bytes, static_cast<int>(width_), static_cast<int>(height_), 3,
                                    pixels_.data(), static_cast<int>(width_ * 3)))
            return false;
        UniqueStdioFile f(_wfopen(path.c_str(), L"wb"));
        if (!f) return false;
        bool good = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
        return closeStdioFile(f) && good;
    }

private:
    void blend(int x, int y, Rgb colour, double cover) {
        unsigned char* p = &pixels_[(size_t(y) * width_ + x) * 3];
        const unsigned char c[3] = {colour.r, colour.g, colour.b};
        for (int i = 0; i < 3; ++i) p[i] = static_cast<unsigned char>(std::lround(p[i] + (c[i] - p[i]) * cover));
    }

    uint32_t width_, height_;
    std::vector<unsigned char> pixels_;
};

} // namespace

bool drawStrokes(const ProbeEvents& events, PacketSpace space, uint32_t width, const std::wstring& path,
                 DrawnImage& drawn) {
    // Unknown extents: the packets' own range.
    uint32_t highestPressure = 0;
    int32_t highestX = 1, highestY = 1;
    for (const ProbeEvent& e : events.events()) {
        if (e.message >= 0) continue;
        highestPressure = std::max(highestPressure, e.packet.normalPressure);
        highestX = std::max(highestX, e.packet.x - space.orgX);
        highestY = std::max(highestY, e.packet.y - space.orgY);
    }
    if (space.extX == 0 || space.extY == 0) {
        space.extX = highestX;
        space.extY = highestY;
        space.yUp = false;
    }
    if (space.maxPressure == 0) space.maxPressure = std::max<uint32_t>(highestPressure, 1);
    const double extX = std::abs(static_cast<double>(space.extX));
    const double extY = std::abs(static_cast<double>(space.extY));
    width = std::clamp<uint32_t>(width, 16, 8000);
    uint32_t height = static_cast<uint32_t>(std::clamp(std::lround(width * extY / extX), 16L, 8000L));
    Canvas canvas(width, height);
    const double largestRadius = std::max(2.0, width / 100.0);

    auto pixelX = [&](int32_t x) { return (x - space.orgX) * width / extX; };
    auto pixelY = [&](int32_t y) {
        double fraction = (y - space.orgY) / extY;
        return (space.yUp ? 1.0 - fraction : fraction) * height;
    };
    auto radius = [&](uint32_t pressure) {
        return 0.5 + largestRadius * std::min<double>(pressure, space.maxPressure) / space.maxPressure;
    };

    bool drawing = false;
    ProbePacket last{};
    for (const ProbeEvent& e : events.events()) {
        if (e.message == WT_PROXIMITY_OFFSET) drawing = false;
        if (e.message >= 0) continue;
        const ProbePacket& p = e.packet;
        if (p.normalPressure == 0) {
            drawing = false;
            continue;
        }
        if (drawing && p.cursor != last.cursor) drawing = false;
        const Rgb colour = palette[p.cursor % (sizeof palette / sizeof palette[0])];
        const ProbePacket& from = drawing ? last : p;
        canvas.segment(pixelX(from.x), pixelY(from.y), radius(from.normalPressure), pixelX(p.x), pixelY(p.y),
                       radius(p.normalPressure), colour);
        if (drawing)
            ++drawn.segments;
        else
            ++drawn.strokes;
        drawing = true;
        last = p;
    }
    drawn.width = width;
    drawn.height = height;
    return canvas.writePng(path);
}

} // namespace WT
