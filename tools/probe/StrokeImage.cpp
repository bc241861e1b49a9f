/*
 * Turns the recorded packets into a PNG in two passes. The first finds the ranges that stand in
 * for an unknown extent or pressure maximum; the second joins neighbouring packets that have
 * pressure into strokes. The counts in drawn are added to, not reset, so the caller passes a fresh
 * one.
 */
#include "probe/StrokeImage.h"

#include "common/Canvas.h"

#include <algorithm>
#include <cmath>

namespace WT {

bool drawStrokes(const ProbeEvents& events, PacketSpace space, uint32_t width, const std::wstring& path,
                 DrawnImage& drawn) {
    // Unknown extents: the packets' own range.
    uint32_t highestPressure = 0;
    // Starting at 1 keeps the extents from becoming 0, which would divide by zero below.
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
    // Keeps the aspect: 800 pixels for 20000 by 15000 units gives a height of 600.
    uint32_t height = static_cast<uint32_t>(std::clamp(std::lround(width * extY / extX), 16L, 8000L));
    Canvas canvas(width, height);
    const double largestRadius = std::max(2.0, width / 100.0);

    auto pixelX = [&](int32_t x) { return (x - space.orgX) * width / extX; };
    auto pixelY = [&](int32_t y) {
        double fraction = (y - space.orgY) / extY;
        return (space.yUp ? 1.0 - fraction : fraction) * height;
    };
    // At width 800 the largest radius is 8, so full pressure draws 8.5 and half pressure 4.5.
    auto radius = [&](uint32_t pressure) {
        return 0.5 + largestRadius * std::min<double>(pressure, space.maxPressure) / space.maxPressure;
    };

    bool drawing = false;
    ProbePacket last{};
    for (const ProbeEvent& e : events.events()) {
        // Leaving or entering proximity ends the stroke, so no line joins two separate visits of
        // the pen.
        if (e.message == WT_PROXIMITY_OFFSET) drawing = false;
        if (e.message >= 0) continue;
        const ProbePacket& p = e.packet;
        if (p.normalPressure == 0) {
            drawing = false;
            continue;
        }
        if (drawing && p.cursor != last.cursor) drawing = false;
        // One colour per cursor number; the stylus (1) is dark blue, the eraser (2) red.
        const Rgb colour = toolPalette[p.cursor % (sizeof toolPalette / sizeof toolPalette[0])];
        // A stroke's first packet is drawn as a segment to itself and counted as the stroke. Five
        // touching packets in a row make 1 stroke and 4 segments.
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
