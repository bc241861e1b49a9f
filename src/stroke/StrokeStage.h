// The stroke stage between a pen report and its packets.
#pragma once

#include "info/TabletInfo.h"
#include "shared/PenReport.h"
#include "stroke/StrokePoint.h"

class SettingsFile;

namespace WT {

class StrokeStage {
public:
    StrokeStage() = default;
    ~StrokeStage() = default;
    StrokeStage(const StrokeStage&) = delete;
    StrokeStage& operator=(const StrokeStage&) = delete;

    // Registers one algorithm per "dev." section of the settings.
    void load(const SettingsFile&) {}
    // Runs one report through the algorithm of the tablet model; released
    // points go on to `producer`.
    void put(const TabletInfo*, const PenReport&, IWTPutter&) {}
    void clear() {}
    // The recorder's switches ("stroke"/"on" and "stroke"/"save").
    void setRecording(bool, bool) {}
    void initDefault(const SettingsFile&) {}
};

} // namespace WT
