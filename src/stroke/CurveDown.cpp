/*
 * Holds up to three points and, once their pressure stops rising, passes each pressure through a
 * curve chosen by the factor. adjust recognises the falling run, curvePressure picks a circular
 * arc or a power, and releaseAll sends the window on.
 */
#include "stroke/CurveDown.h"

#include "frame/SettingsFile.h"
#include "stroke/FloatMath.h"

#include <algorithm>
#include <cmath>

namespace WT {

namespace {

constexpr uint32_t curveExtent = 8192;

} // namespace

bool CurveDown::init(const SettingsFile& settings, const std::wstring& section) {
    // A factor of 0 leaves the pressures alone, though falling points are still released as a
    // batch.
    factor_ = std::min(4, std::max(-4, settings.getInt(section, L"factor")));
    return true;
}

bool CurveDown::isFalling() const {
    if (points_.size() != 3) return false;
    uint32_t p0 = points_[0].report.pressure;
    uint32_t p1 = points_[1].report.pressure;
    uint32_t p2 = points_[2].report.pressure;
    return p0 != 0 && p0 >= p1 && p1 != 0 && p1 >= p2;
}

uint32_t CurveDown::adjust(IWTPutter& sink) {
    if (isFalling()) {
        // The whole window is curved and released together, so the next point starts an empty
        // buffer and no point is curved twice.
        for (StrokePoint& point : points_) point.report.pressure = curvePressure(factor_, point.report.pressure);
        return releaseAll(sink);
    }
    // Catches a lift with a single touching point held, as when a falling run has just been
    // released. The lift point is 0 already and needs no curve.
    if (isFallingEnd(2)) {
        points_[0].report.pressure = curvePressure(factor_, points_[0].report.pressure);
        return releaseAll(sink);
    }
    return 0;
}

WT_PLAIN_FLOAT_MATH uint32_t CurveDown::curvePressure(int32_t factor, uint32_t pressure) {
    if (pressure == 0 || factor == 0) return pressure;
    // The curves end at 8192; beyond it the arcs have no point and the
    // powers run away, so a harder press gets the curve's top.
    double p = std::min(pressure, curveExtent);
    const double scale = 0.0001220703125;  // 1 / 8192
    // The larger the factor, the harder the middle bends: 4096 becomes 2644, 1097, 512 and 32 for
    // factors 1 to 4.
    switch (factor) {
    case 1: return truncateUnsigned(arcCurve(static_cast<int32_t>(p), false, 16384, curveExtent));
    case 2: return truncateUnsigned(arcCurve(static_cast<int32_t>(p), false, 8192, curveExtent));
    case 3: return truncateUnsigned(std::pow(p * scale, 4.0) * curveExtent);
    case 4: return truncateUnsigned(std::pow(p * scale, 8.0) * curveExtent);
    case -1: return truncateUnsigned(arcCurve(static_cast<int32_t>(p), true, 16384, curveExtent));
    case -2: return truncateUnsigned(arcCurve(static_cast<int32_t>(p), true, 8192, curveExtent));
    case -3: return truncateUnsigned(std::pow(p * scale, 0.25) * curveExtent);
    case -4: return truncateUnsigned(std::pow(p * scale, 0.125) * curveExtent);
    default: return pressure;
    }
}

WT_PLAIN_FLOAT_MATH int32_t CurveDown::arcCurve(int32_t pressure, bool up, double radius, double extent) {
    // The radius must be at least extent / sqrt(2), or the root has no real value.
    double v = std::sqrt(2.0 * radius * radius - extent * extent);
    // (c, d) is the circle's centre. With radius and extent both 8192, v is 8192: the lower arc is
    // centred on (0, 8192) and takes 4096 to 1097, the upper one on (8192, 0) and takes it to
    // 7094.
    double c = up ? (extent + v) / 2.0 : (extent - v) / 2.0;
    double d = extent - c;
    double p = pressure;
    double square = d * d + c * c - (p - c) * (p - c);
    // Rounding can leave a hair below 0 at the ends of the arc.
    double r = std::sqrt(std::max(0.0, square));
    return truncateSigned(up ? d + r : d - r);
}

} // namespace WT
