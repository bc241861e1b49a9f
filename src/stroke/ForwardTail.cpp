/*
 * When the pressure drops below a third just before the lift, replaces the lift-off position with
 * one on the line from the last touching point through it. The distance comes from how fast the
 * pressure fell over the previous segment; the pressures themselves are left as they are.
 */
#include "stroke/ForwardTail.h"

#include "diag/LogCalls.h"
#include "stroke/FloatMath.h"

#include <cmath>
#include <cstdlib>

namespace WT {

namespace {

// Positions are signed; differences are taken in 64 bits so that far-apart
// points cannot overflow.
int64_t signedDelta(uint32_t to, uint32_t from) {
    // The casts to int32_t restore the sign: from 0xFFFFFFFF, which is -1, to 5 is 6.
    return static_cast<int64_t>(static_cast<int32_t>(to)) - static_cast<int64_t>(static_cast<int32_t>(from));
}

WT_PLAIN_FLOAT_MATH float distance(const StrokePoint& from, const StrokePoint& to) {
    double dx = static_cast<double>(std::llabs(signedDelta(to.report.x, from.report.x)));
    double dy = static_cast<double>(std::llabs(signedDelta(to.report.y, from.report.y)));
    return static_cast<float>(std::hypot(dx, dy));
}

} // namespace

WT_PLAIN_FLOAT_MATH uint32_t ForwardTail::adjust(IWTPutter& sink) {
    if (!isFallingEnd(3)) return 0;
    const StrokePoint& p0 = points_[0];
    const StrokePoint& p1 = points_[1];
    StrokePoint& p2 = points_[2];
    if (p1.report.pressure >= p0.report.pressure / 3) return 0;
    float d1 = distance(p0, p1);
    float d2 = distance(p1, p2);
    // Both lengths are divisors below, so coinciding points are left alone.
    if (d1 == 0.0f || d2 == 0.0f) return 0;
    // Pressure lost per unit of distance. It is above 0, because the test against a third has
    // already ensured that p0 is pressed harder than p1.
    float a = static_cast<float>(p0.report.pressure - p1.report.pressure) / d1;
    float b = static_cast<float>(p1.report.pressure - p2.report.pressure) / a;
    float c = b / d2;
    // b is the distance in which p1's pressure would run out, c the same in lengths of the last
    // segment, and k keeps a fifth of it. For pressures 900, 200, 0 with d1 = 70 and d2 = 10, a is
    // 10, b is 20, c is 2 and k is 0.4: the end lands 4 units from p1.
    float k = c * 0.2f;
    float newX = static_cast<float>(signedDelta(p2.report.x, p1.report.x)) * k +
                 static_cast<float>(static_cast<int32_t>(p1.report.x));
    float newY = static_cast<float>(signedDelta(p2.report.y, p1.report.y)) * k +
                 static_cast<float>(static_cast<int32_t>(p1.report.y));
    logDebug("forward_tail adjust end(%d, %d => %f, %f)", static_cast<int32_t>(p2.report.x),
             static_cast<int32_t>(p2.report.y), static_cast<double>(newX), static_cast<double>(newY));
    p2.report.x = static_cast<uint32_t>(truncateSigned(newX));
    p2.report.y = static_cast<uint32_t>(truncateSigned(newY));
    return releaseAll(sink);
}

} // namespace WT
