// Bends the pressure along a curve wherever it stops rising.
#pragma once

#include "stroke/BufferedStrokeAlgorithm.h"

namespace WT {

class CurveDown : public BufferedStrokeAlgorithm {
public:
    CurveDown() : BufferedStrokeAlgorithm(5, 3) {}
    // "factor", 0 when missing or unreadable, kept within -4 .. 4.
    bool init(const SettingsFile& settings, const std::wstring& section) override;

    int32_t factor() const { return factor_; }

    // The curves map 0 .. 8192 onto 0 .. 8192: positive factors bow below
    // the diagonal, negative ones above it.
    static uint32_t curvePressure(int32_t factor, uint32_t pressure);
    // A point of the circle of radius `radius` through (0, 0) and
    // (extent, extent), on its lower or upper arc.
    static int32_t arcCurve(int32_t pressure, bool up, double radius, double extent);

protected:
    uint32_t adjust(IWTPutter& sink) override;

private:
    // Three touching points whose pressure never rises; the last may be 0.
    bool isFalling() const;

    int32_t factor_ = 0;
};

} // namespace WT
