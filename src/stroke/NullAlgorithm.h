// The pass-through used for tablet models with no algorithm of their own.
#pragma once

#include "stroke/StrokeAlgorithm.h"

namespace WT {

class NullAlgorithm : public StrokeAlgorithm {
public:
    NullAlgorithm() : StrokeAlgorithm(0) {}
    bool init(const SettingsFile&, const std::wstring&) override { return true; }
    uint32_t process(IWTPutter& sink, const StrokePoint& point) override;
};

} // namespace WT
