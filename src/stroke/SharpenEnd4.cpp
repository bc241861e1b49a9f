/*
 * Reads three factors and, when three touching points that never rise are followed by a lift,
 * multiplies each pressure by its own factor and releases all four points. The factors stay at 1
 * until an init succeeds.
 */
#include "stroke/SharpenEnd4.h"

#include "diag/LogCalls.h"
#include "frame/SettingsFile.h"
#include "frame/TextUtil.h"
#include "stroke/ParseFloat.h"
#include "stroke/FloatMath.h"

#include <algorithm>

namespace WT {

bool SharpenEnd4::init(const SettingsFile& settings, const std::wstring& section) {
    std::wstring text = settings.getString(section, L"factors");
    if (text.empty()) return false;
    std::vector<std::wstring> parts = split(text, L',');
    if (parts.size() != 3) return false;
    std::array<float, 3> f;
    for (size_t i = 0; i < 3; ++i) {
        f[i] = parseFloat(parts[i], 0.0f);
        // Written as a negation so that NaN is refused too. The fallback of 0 makes a part without
        // a number fail here as well.
        if (!(f[i] > 0.0f)) return false;
    }
    // Stored once all three have passed, so a refused list leaves the earlier factors in place.
    factors_ = f;
    logDebug("sharpen_end4, factors=(%f, %f, %f)", static_cast<double>(f[0]), static_cast<double>(f[1]),
             static_cast<double>(f[2]));
    return true;
}

WT_PLAIN_FLOAT_MATH uint32_t SharpenEnd4::adjust(IWTPutter& sink) {
    if (!isFallingEnd(4)) return 0;
    StrokePoint& p0 = points_[0];
    StrokePoint& p1 = points_[1];
    StrokePoint& p2 = points_[2];
    // With factors 0.75, 0.5 and 0.25, pressures 800, 600, 400 become 600, 300, 100. Fractions are
    // cut off, and a product too large for 32 bits saturates.
    p0.report.pressure = truncateUnsigned(static_cast<float>(p0.report.pressure) * factors_[0]);
    p1.report.pressure = truncateUnsigned(static_cast<float>(p1.report.pressure) * factors_[1]);
    // The last touching point keeps at least 1, so it still counts as touching.
    p2.report.pressure = std::max(1u, truncateUnsigned(static_cast<float>(p2.report.pressure) * factors_[2]));
    logDebug("sharpen_end4 adjust ps0(%u => %u), ps1(%u => %u), ps2(%u => %u)", p0.receivedPressure,
             p0.report.pressure, p1.receivedPressure, p1.report.pressure, p2.receivedPressure, p2.report.pressure);
    return releaseAll(sink);
}

} // namespace WT
