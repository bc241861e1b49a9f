// Moves the lift-off point along the last segment, to where the pressure
// would have run out at the rate it was falling.
#pragma once

#include "stroke/BufferedStrokeAlgorithm.h"

namespace WT {

class ForwardTail : public BufferedStrokeAlgorithm {
public:
    ForwardTail() : BufferedStrokeAlgorithm(4, 3) {}
    bool init(const SettingsFile&, const std::wstring&) override { return true; }

protected:
    uint32_t adjust(IWTPutter& sink) override;
};

} // namespace WT
