// Softens a sudden drop of pressure just before the pen is lifted.
#pragma once

#include "stroke/BufferedStrokeAlgorithm.h"

namespace WT {

class FlatternEnd : public BufferedStrokeAlgorithm {
public:
    FlatternEnd() : BufferedStrokeAlgorithm(1, 3) {}
    bool init(const SettingsFile&, const std::wstring&) override { return true; }

protected:
    uint32_t adjust(IWTPutter& sink) override;
};

} // namespace WT
