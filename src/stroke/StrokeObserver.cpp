/*
 * Passes each point on to the next putter first and returns its serial number, then, if recording,
 * collects points into strokes. The previous point's pressure tells where a stroke begins and
 * ends, and a finished stroke is appended to a text file when saving is on.
 */
#include "stroke/StrokeObserver.h"

#include "frame/LastErrorKeeper.h"
#include "frame/Paths.h"
#include "frame/TextUtil.h"
#include "frame/UniqueStdioFile.h"

#include <cstdio>

namespace WT {

uint32_t StrokeObserver::produceData(const StrokePoint& point) {
    // The packet is stored and announced before anything is recorded.
    uint32_t serial = next_ ? next_->produceData(point) : 0;
    if (!recording_) return serial;
    uint32_t pressure = point.report.pressure;
    // A change from 0 to touching opens a stroke, and the return to 0 closes it with the lift
    // point included: 0, 300, 200, 0 collects three points. The initial -1 matches neither branch,
    // so the very first point only sets lastPressure_.
    if (lastPressure_ == 0) {
        if (pressure != 0) {
            strokePoints_.clear();
            strokePoints_.push_back(point);
        }
    } else if (lastPressure_ > 0) {
        strokePoints_.push_back(point);
        if (pressure == 0) {
            if (saving_) {
                try {
                    writeStroke();
                } catch (...) {
                    // The recorder never costs a packet.
                }
            }
            // Emptied whether or not the stroke was saved, so the next one starts fresh.
            strokePoints_.clear();
        }
    }
    lastPressure_ = static_cast<int32_t>(pressure);
    return serial;
}

void StrokeObserver::writeStroke() const {
    LastErrorKeeper keepLastError;
    std::wstring path = filePath_.empty() ? settingsFolderPath(L"stroke.log") : filePath_;
    std::string time = toNarrow(timeText_ ? timeText_() : localTimeText());
    // Done before the open, while this function holds no handle on the file.
    discardOversizedFile(path);
    // Opened for appending, so earlier strokes are kept. If the open fails, the stroke is dropped.
    UniqueStdioFile file(_wfopen(path.c_str(), L"a+"));
    if (!file) return;
    std::fprintf(file.get(), "//{{BEGIN_STROKE(time=%s, points=%d)\n", time.c_str(),
                 static_cast<int>(strokePoints_.size()));
    // ps is the pressure after shaping, ps0 the one received.
    for (const StrokePoint& point : strokePoints_)
        std::fprintf(file.get(), "x=%d, y=%d, ps=%u, ps0=%u\n", static_cast<int32_t>(point.report.x),
                     static_cast<int32_t>(point.report.y), point.report.pressure, point.receivedPressure);
    std::fprintf(file.get(), "//}}END_STROKE\n\n");
}

} // namespace WT
