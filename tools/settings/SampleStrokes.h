// The strokes the curve picture runs through a tablet model's algorithm:
// 32 strokes rising to peaks spread over the pressure range and fading out,
// every other one with a sudden drop before the pen lifts.
#pragma once

#include "shared/PenReport.h"
#include "shared/TabletInfo.h"
#include "stroke/StrokePoint.h"

#include <cstdint>
#include <vector>

namespace WT {

class StrokeStage;

// The reports lie on one line, this far apart, so an algorithm that moves
// points has distances to work with.
constexpr uint32_t sampleY = 1000, sampleStartX = 1000, sampleStep = 20;

// Stroke k of 32 peaks at P = levels * k / 32: P/4, P/2, 3P/4, P, 3P/4,
// P/2, for odd k P/8, then the lift (0); a few lifted reports at the end let
// every held point out.
std::vector<PenReport> sampleStrokes(uint32_t levels);

// Each point the stage hands on for the sample, with the pressure as
// reported beside the one it gives; `tablet` none: the pass-through.
std::vector<StrokePoint> shapeSample(StrokeStage& stage, const TabletInfo* tablet, uint32_t levels);

// Whether a point the stage handed on lies elsewhere than any sample report.
bool movedFromSample(const StrokePoint& point);

// How far, in tablet units rounded, the point lies from the report it was
// made of: the stage hands on one point per report, in their order.
uint32_t distanceFrom(const PenReport& report, const StrokePoint& point);

} // namespace WT
