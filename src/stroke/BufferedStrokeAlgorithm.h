// An algorithm that holds the last few points back, so that its end rule can
// still rewrite them when the pen is lifted.
#pragma once

#include "stroke/StrokeAlgorithm.h"

#include <vector>

namespace WT {

class BufferedStrokeAlgorithm : public StrokeAlgorithm {
public:
    BufferedStrokeAlgorithm(uint32_t id, uint32_t windowSize) : StrokeAlgorithm(id), windowSize_(windowSize) {}

    // Once the window is full, each new point pushes the oldest one out.
    uint32_t process(IWTPutter& sink, const StrokePoint& point) override;

    uint32_t windowSize() const { return windowSize_; }
    const std::vector<StrokePoint>& points() const { return points_; }

protected:
    // The end rule, run after each append; the number of points it released.
    virtual uint32_t adjust(IWTPutter& sink) = 0;

    // Exactly n points held, the newest lifted, the others touching and
    // never rising: the pen has just left a fading stroke.
    bool isFallingEnd(size_t n) const;
    // Hands every held point on, oldest first, and empties the buffer.
    uint32_t releaseAll(IWTPutter& sink);

    std::vector<StrokePoint> points_;

private:
    uint32_t windowSize_;
};

} // namespace WT
