/*
 * Keeps a sliding window of points: a full window gives up its oldest point before the new one is
 * appended, and the derived class's adjust then decides whether to rewrite and release what is
 * held.
 */
#include "stroke/BufferedStrokeAlgorithm.h"

namespace WT {

uint32_t BufferedStrokeAlgorithm::process(IWTPutter& sink, const StrokePoint& point) {
    uint32_t released = 0;
    if (points_.size() >= windowSize_ && !points_.empty()) {
        StrokePoint oldest = points_.front();
        points_.erase(points_.begin());
        sink.produceData(oldest);
        released = 1;
    }
    points_.push_back(point);
    return adjust(sink) + released;
}

bool BufferedStrokeAlgorithm::isFallingEnd(size_t n) const {
    if (n == 0 || points_.size() != n) return false;
    if (points_[n - 1].report.pressure != 0) return false;
    // Equal neighbours pass: 500, 500, 0 is a falling end, while 500, 600, 0 and 0, 0, 0 are not.
    for (size_t i = 0; i + 1 < n; ++i) {
        uint32_t p = points_[i].report.pressure;
        if (p == 0 || p < points_[i + 1].report.pressure) return false;
    }
    return true;
}

uint32_t BufferedStrokeAlgorithm::releaseAll(IWTPutter& sink) {
    std::vector<StrokePoint> held;
    // Swapped out first, so points_ is already empty should the sink throw part way.
    held.swap(points_);
    for (const StrokePoint& point : held) sink.produceData(point);
    return static_cast<uint32_t>(held.size());
}

} // namespace WT
