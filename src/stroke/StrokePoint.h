// A pen report as the stroke stage sees it, with the pressure as received.
#pragma once

#include "shared/PenReport.h"

#include <cstddef>
#include <cstdint>

namespace WT {

struct StrokePoint {
    PenReport report;
    uint32_t receivedPressure;
};

static_assert(sizeof(StrokePoint) == 28, "");
static_assert(offsetof(StrokePoint, receivedPressure) == 24, "");

// Where the stroke stage hands its points on.
class IWTPutter {
public:
    virtual ~IWTPutter() = default;
    // Serial number of the packet stored for the point, 0 when none.
    virtual uint32_t produceData(const StrokePoint& point) = 0;
};

} // namespace WT
