// Diagnostics run inside the exports: whatever their files do, the caller's
// last error is what it was.
#include "diag/Log.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceCounter.h"
#include "stroke/StrokeStage.h"
#include "common/DriverFolder.h"
#include "support/StrokeFixtures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>

using namespace WT;

namespace {

constexpr DWORD callersError = 0xC0FFEE;

void writeStroke(const std::wstring& path) {
    StrokeStage stage;
    stage.observer().setFilePath(path);
    stage.setRecording(true, true);
    RecordingPutter sink;
    TabletInfo info = tabletWithId(7);
    for (uint32_t p : {0u, 300u, 400u, 0u}) stage.put(&info, penReport(p), sink);
}

void dumpPerformance() {
    PerformanceCounter counter;
    counter.attach(true);
    counter.frequency = 1000.0;
    PerformanceSample sample{};
    std::strcpy(sample.name, "WTPacket()");
    sample.end = 1;
    counter.add(sample);
    counter.dump(1);
    counter.detach();
}

} // namespace

// Each writer once with its file missing and once appending to it, and the
// stroke log where it cannot be written at all.
TEST(DiagnosticsLastError, WritersLeaveTheCallersLastError) {
    const std::wstring plainLogName = Log::fileName().substr(driverFolderFile(L"").size());
    DriverFolderFiles files({plainLogName, L"performance.log"});
    ScratchFolder folder;
    const std::wstring strokeLog = folder.file(L"stroke.log");
    const std::wstring logFile = folder.file(L"spd.log");
    const struct {
        const char* name;
        std::function<void()> write;
    } cases[] = {
        {"plain log",
         [] {
             Log log;
             log.switchOn();
             log.write(L"line");
         }},
        {"configurable log", [] { logWarn("line"); }},
        {"stroke log", [&] { writeStroke(strokeLog); }},
        {"stroke log in a missing folder", [&] { writeStroke(folder.file(L"missing\\stroke.log")); }},
        {"performance report", [] { dumpPerformance(); }},
    };
    // Set up at load and torn down at unload, outside any export.
    setUpLogging(folder.settings("[log]\r\non=yes\r\nfile=yes\r\nfile_path=" +
                                 std::string(logFile.begin(), logFile.end()) + "\r\n"));
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (round ? ", appending" : ", new file"));
            SetLastError(callersError);
            c.write();
            EXPECT_EQ(GetLastError(), callersError);
        }
    }
    tearDownLogging();
    EXPECT_TRUE(fileExists(strokeLog) && fileExists(logFile) && fileExists(Log::fileName()));
}
