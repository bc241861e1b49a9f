#include "settings/SampleStrokes.h"

#include "stroke/StrokeStage.h"

#include <cmath>

namespace WT {

namespace {

class Collector : public IWTPutter {
public:
    uint32_t produceData(const StrokePoint& point) override {
        points.push_back(point);
        return static_cast<uint32_t>(points.size());
    }
    std::vector<StrokePoint> points;
};

} // namespace

std::vector<PenReport> sampleStrokes(uint32_t levels) {
    std::vector<PenReport> reports;
    uint32_t x = sampleStartX;
    auto report = [&](uint32_t pressure) {
        PenReport r{};
        // x steps on before it is used, so the first report lies at 1020 and none at 1000.
        r.x = x += sampleStep;
        r.y = sampleY;
        r.pressure = pressure;
        r.buttons = pressure ? 1 : 0;
        reports.push_back(r);
    };
    for (uint32_t k = 1; k <= 32; ++k) {
        const uint32_t peak = static_cast<uint32_t>(uint64_t(levels) * k / 32);
        // With 1023 levels the first peak is 31, giving 7, 15, 23, 31, 23, 15, then 3 for the
        // sudden drop and 0.
        for (uint32_t p : {peak / 4, peak / 2, peak * 3 / 4, peak, peak * 3 / 4, peak / 2}) report(p);
        if (k % 2) report(peak / 8);
        report(0);
    }
    for (int i = 0; i < 4; ++i) report(0);
    return reports;
}

std::vector<StrokePoint> shapeSample(StrokeStage& stage, const TabletInfo* tablet, uint32_t levels) {
    Collector collector;
    for (const PenReport& r : sampleStrokes(levels)) stage.put(tablet, r, collector);
    return collector.points;
}

uint32_t distanceFrom(const PenReport& report, const StrokePoint& point) {
    const double dx = double(int32_t(point.report.x)) - double(int32_t(report.x));
    const double dy = double(int32_t(point.report.y)) - double(int32_t(report.y));
    return static_cast<uint32_t>(std::lround(std::hypot(dx, dy)));
}

bool movedFromSample(const StrokePoint& point) {
    // An x of 1040 is on the grid; 1045 leaves a remainder of 5 and counts as moved.
    return point.report.y != sampleY || point.report.x <= sampleStartX ||
           (point.report.x - sampleStartX) % sampleStep != 0;
}

} // namespace WT
