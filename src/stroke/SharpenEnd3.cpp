/*
 * When the pen lifts after two touching points that do not rise, multiplies the later pressure by
 * the factor init has read, then releases all three points.
 */
#include "stroke/SharpenEnd3.h"

#include "diag/LogCalls.h"
#include "frame/SettingsFile.h"
#include "stroke/FloatMath.h"

#include <algorithm>

namespace WT {

bool SharpenEnd3::init(const SettingsFile& settings, const std::wstring& section) {
    float f = settings.getFloat(section, L"factor", 0.5f);
    factor_ = std::min(10.0f, std::max(0.1f, f));
    logDebug("sharpen_end, factor=%f", static_cast<double>(factor_));
    return true;
}

WT_PLAIN_FLOAT_MATH uint32_t SharpenEnd3::adjust(IWTPutter& sink) {
    if (!isFallingEnd(3)) return 0;
    StrokePoint& p0 = points_[0];
    StrokePoint& p1 = points_[1];
    float scaled = static_cast<float>(p1.report.pressure) * factor_;
    // With factor 0.5, 700 becomes 350. A pressure of 1 would truncate to 0 and read as a lift, so
    // the result is held at 1 or more.
    uint32_t v = std::max(1u, truncateUnsigned(scaled));
    logDebug("sharpen_end adjust mid ps1=%u, ps2(%u => %u)", p0.report.pressure, p1.receivedPressure, v);
    p1.report.pressure = v;
    return releaseAll(sink);
}

} // namespace WT
