// The stroke stage between a pen report and its packets.
#pragma once

#include "shared/PenReport.h"
#include "shared/TabletInfo.h"
#include "stroke/NullAlgorithm.h"
#include "stroke/StrokeAlgorithm.h"
#include "stroke/StrokeObserver.h"
#include "stroke/StrokePoint.h"

#include <map>
#include <memory>
#include <string>

class SettingsFile;

namespace WT {

class StrokeStage {
public:
    StrokeStage() = default;
    ~StrokeStage() = default;
    StrokeStage(const StrokeStage&) = delete;
    StrokeStage& operator=(const StrokeStage&) = delete;

    // Registers one algorithm per "dev." section of the settings, under the
    // rest of the section name.
    void load(const SettingsFile& settings);
    // A section name beginning with "dev." in any case.
    static bool isDeviceSection(const std::wstring& name);
    // Runs one report through the algorithm of the tablet model; released
    // points go on to `producer`.
    void put(const TabletInfo* tabletInfo, const PenReport& report, IWTPutter& producer);
    // Destroys the registered algorithms and forgets the stroke being recorded.
    void clear();
    // The recorder's switches ("stroke"/"on" and "stroke"/"save").
    void setRecording(bool on, bool save) { observer_.setSwitches(on, save); }
    void initDefault(const SettingsFile& settings) { defaultAlgorithm_.init(settings, std::wstring()); }

    // The algorithm registered for the tablet's deviceId, or none.
    StrokeAlgorithm* findAlgorithm(const TabletInfo* tabletInfo) const;
    // The algorithm registered under exactly this key, or none.
    StrokeAlgorithm* registered(const std::wstring& key) const;
    size_t registeredCount() const { return algorithms_.size(); }

    StrokeObserver& observer() { return observer_; }

private:
    std::map<std::wstring, std::unique_ptr<StrokeAlgorithm>> algorithms_;
    NullAlgorithm defaultAlgorithm_;
    StrokeObserver observer_;
};

} // namespace WT

// The process-wide stroke stage of the driver's reports.
extern WT::StrokeStage strokeStage;
