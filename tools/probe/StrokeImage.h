// Draws the received strokes: line width by pressure, one colour per cursor.
#pragma once

#include "probe/ProbeEvents.h"

#include <cstdint>
#include <string>

namespace WT {

// Where the packets' x and y lie, and which way y runs.
struct PacketSpace {
    int32_t orgX = 0, orgY = 0;
    int32_t extX = 0, extY = 0;  // 0: not known, taken from the packets
    bool yUp = true;             // Wintab's usual direction: y grows upwards
    uint32_t maxPressure = 0;    // 0: the highest pressure received
};

struct DrawnImage {
    uint32_t width = 0, height = 0;
    size_t strokes = 0;
    size_t segments = 0;
};

// Writes a PNG `width` pixels wide (height by the space's aspect); false
// when it cannot be written.
bool drawStrokes(const ProbeEvents& events, PacketSpace space, uint32_t width, const std::wstring& path,
                 DrawnImage& drawn);

} // namespace WT
