#include "dll/ProcessAttach.h"

#include "diag/LogCalls.h"
#include "diag/PerformanceCounter.h"
#include "frame/Paths.h"
#include "frame/SettingsFile.h"
#include "shared/ObjectSecurity.h"
#include "stroke/StrokeStage.h"

#include <windows.h>

#include <memory>

namespace {

// Start-up and shut-down run under the loader lock: nothing may escape them,
// and a failed step does not stop the ones after it.
template <class Step>
void guarded(Step&& step) {
    try {
        step();
    } catch (...) {
    }
}

// The regions and the marker are made before the log is set up.
void logSecurityFallback() {
    const WT::SecurityFallback fallback = WT::firstSecurityFallback();
    if (fallback.error == 0) return;
    logWarn("named objects made with the default security (error %lu, access 0x%lx): programs of another "
            "integrity level may not reach them",
            static_cast<unsigned long>(fallback.error), static_cast<unsigned long>(fallback.access));
}

} // namespace

void onProcessAttach() {
    std::unique_ptr<SettingsFile> settings;
    guarded([&] { settings = std::make_unique<SettingsFile>(settingsFilePath()); });
    if (!settings) return;
    guarded([&] { setUpLogging(*settings); });
    guarded(logSecurityFallback);
    guarded([&] { performanceCounter.attach(settings->getBool(L"performance", L"on")); });
    guarded([&] { strokeStage.load(*settings); });
    guarded([&] { strokeStage.setRecording(settings->getBool(L"stroke", L"on"), settings->getBool(L"stroke", L"save")); });
    guarded([&] { strokeStage.initDefault(*settings); });
}

void onProcessDetach() {
    DWORD processId = GetCurrentProcessId();
    guarded([&] { strokeStage.clear(); });
    guarded([&] { performanceCounter.dump(processId); });
    guarded([&] { performanceCounter.detach(); });
    guarded([&] { tearDownLogging(); });
}
