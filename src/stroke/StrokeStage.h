// The stroke stage between a pen report and its packets.
#pragma once

namespace WT {

class StrokeStage {
public:
    StrokeStage() = default;
    ~StrokeStage() = default;
    StrokeStage(const StrokeStage&) = delete;
    StrokeStage& operator=(const StrokeStage&) = delete;

    void clear() {}
};

} // namespace WT
