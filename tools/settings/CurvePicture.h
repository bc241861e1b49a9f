// The picture of what each tablet model's algorithm does to the pressure:
// one panel per model, the pressure as reported across, the pressure the
// program gets up, one dot per point of the sample strokes.
#pragma once

#include "common/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace WT {

struct CurvePoint {
    uint32_t in, out;
    bool changed;  // pressure or position
    bool moved;    // position, which the plot of pressures cannot show
    uint32_t shift = 0;  // how far it moved, in tablet units
};

struct CurvePanel {
    std::string model;   // "7", or "all" for the pass-through of every model
    std::string title;   // "[dev.7] curve_down"
    std::string detail;  // "factor=2"
    std::string note;    // what the plot cannot show, or why nothing changes
    std::vector<CurvePoint> points;
    Rgb colour{};
    // Where the plot of pressures 0 .. levels lies in the picture; set by drawCurves.
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Points whose pressure the algorithm changed.
size_t pressureChanges(const CurvePanel& panel);

// Lays the panels out in rows of up to three and writes the PNG; false when
// it cannot be written.
bool drawCurves(std::vector<CurvePanel>& panels, uint32_t levels, const std::wstring& path, uint32_t& width,
                uint32_t& height);

} // namespace WT
