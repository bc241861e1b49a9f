// The output of the stroke stage: forwards every released point to the packet
// producer and, when switched on, records each stroke into "stroke.log".
#pragma once

#include "stroke/StrokePoint.h"

#include <cstdint>
#include <string>
#include <vector>

namespace WT {

class StrokeObserver : public IWTPutter {
public:
    using TimeText = std::wstring (*)();

    uint32_t produceData(const StrokePoint& point) override;

    void setNext(IWTPutter* next) { next_ = next; }
    void setSwitches(bool recording, bool saving) {
        recording_ = recording;
        saving_ = saving;
    }
    // Forgets the stroke being collected without writing it.
    void clear() { strokePoints_.clear(); }

    // Where strokes go and how their time is written; the driver folder's
    // "stroke.log" and the local time unless replaced.
    void setFilePath(std::wstring path) { filePath_ = std::move(path); }
    void setTimeText(TimeText timeText) { timeText_ = timeText; }

    const std::vector<StrokePoint>& strokePoints() const { return strokePoints_; }

private:
    void writeStroke() const;

    IWTPutter* next_ = nullptr;
    bool recording_ = false;
    bool saving_ = false;
    std::vector<StrokePoint> strokePoints_;
    int32_t lastPressure_ = -1;  // -1: no point yet
    std::wstring filePath_;
    TimeText timeText_ = nullptr;
};

} // namespace WT
