// Scales the last touching point of a fading stroke.
#pragma once

#include "stroke/BufferedStrokeAlgorithm.h"

namespace WT {

class SharpenEnd3 : public BufferedStrokeAlgorithm {
public:
    SharpenEnd3() : BufferedStrokeAlgorithm(2, 3) {}
    // "factor", 0.5 when missing or unreadable, kept within 0.1 .. 10.0.
    bool init(const SettingsFile& settings, const std::wstring& section) override;

    float factor() const { return factor_; }

protected:
    uint32_t adjust(IWTPutter& sink) override;

private:
    float factor_ = 0.5f;
};

} // namespace WT
