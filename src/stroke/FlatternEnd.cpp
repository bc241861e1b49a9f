/*
 * When the pen lifts and the last touching pressure is under a third of the one before it, raises
 * it to half of that one.
 */
#include "stroke/FlatternEnd.h"

#include "diag/LogCalls.h"

namespace WT {

uint32_t FlatternEnd::adjust(IWTPutter& sink) {
    if (!isFallingEnd(3)) return 0;
    StrokePoint& p0 = points_[0];
    StrokePoint& p1 = points_[1];
    // 900, 200, 0: 200 is below 300 and becomes 450. At 300 or more the points stay in the window
    // unchanged.
    if (p1.report.pressure >= p0.report.pressure / 3) return 0;
    uint32_t middle = p0.report.pressure / 2;
    logDebug("flattern_end adjust mid ps1=%u, ps2(%u => %u)", p0.report.pressure, p1.receivedPressure, middle);
    p1.report.pressure = middle;
    return releaseAll(sink);
}

} // namespace WT
