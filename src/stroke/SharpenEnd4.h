// Scales the last three touching points of a fading stroke.
#pragma once

#include "stroke/BufferedStrokeAlgorithm.h"

#include <array>

namespace WT {

class SharpenEnd4 : public BufferedStrokeAlgorithm {
public:
    SharpenEnd4() : BufferedStrokeAlgorithm(3, 4) {}
    // "factors": exactly three numbers, each above 0, else not usable.
    bool init(const SettingsFile& settings, const std::wstring& section) override;

    const std::array<float, 3>& factors() const { return factors_; }

protected:
    uint32_t adjust(IWTPutter& sink) override;

private:
    std::array<float, 3> factors_ = {1.0f, 1.0f, 1.0f};
};

} // namespace WT
