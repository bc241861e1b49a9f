// Processes that die inside locked operations leave the shared state sound
// for the others; and the short stress run, which does this at random to five
// processes at once, ends with no hang, torn packet or broken invariant.
#include "contexts/AnsiContext.h"
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "delivery/PacketBuilder.h"
#include "shared/LoopArray.h"
#include "support/Helper.h"
#include "support/TestWindow.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

extern "C" {
BOOL WINAPI qx_wintab_Init(const TabletInfo*, const void*);
void WINAPI qx_wintab_Uninit();
int WINAPI qx_wintab_Put(const PenReport*);
}

using namespace WT;

namespace {

HWND window(const wchar_t* title) { return testWindow(title, L"WTRecoveryWindow"); }

LOGCONTEXTW plainContext() {
    LOGCONTEXTW c{};
    lstrcpyW(c.lcName, L"recovery");
    c.lcMsgBase = WT_DEFBASE;
    c.lcPktData = PK_X | PK_Y;
    return c;
}

// The orders of the used records, in slot order; free records must be reset.
std::vector<uint32_t> usedOrders() {
    std::vector<uint32_t> orders;
    ctxManager.withTable([&](ContextRegion& region) {
        for (const auto& r : region.table) {
            if (r.handle != 0) orders.push_back(r.overlapOrder);
            else EXPECT_EQ(r.overlapOrder, 3u);
        }
    });
    return orders;
}

} // namespace

// A holder terminated halfway through raising a context leaves two contexts
// at one place; whoever takes the lock over puts the order right.
TEST(StressRecovery, TableLeftHalfChangedByADeadHolderIsPutRight) {
    LOGCONTEXTW c = plainContext();
    HCTX a = WTOpenW(window(L"a"), &c, TRUE);
    HCTX b = WTOpenW(window(L"b"), &c, TRUE);
    HCTX d = WTOpenW(window(L"d"), &c, TRUE);
    ASSERT_TRUE(a && b && d);
    ASSERT_EQ(usedOrders(), (std::vector<uint32_t>{2, 1, 0}));

    auto child = startHelper({L"half-raise"});
    ASSERT_FALSE(child->waitFor("holding").empty());
    child->terminate();
    // It left b and d moved down (2 and 1) and a still at 2: numbered again
    // in that order, ties by slot, d stays on top.
    EXPECT_EQ(ctxManager.getOverlapOrder(handleOf(d)), 0);
    EXPECT_EQ(usedOrders(), (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(WTOverlap(a, TRUE), TRUE);
    EXPECT_EQ(usedOrders(), (std::vector<uint32_t>{0, 2, 1}));
}

// A crash on the caller's unreadable structure happens before the table lock
// is taken, so no record is left half filled in.
TEST(StressRecovery, OpenWithAnUnreadableStructureLeavesNoHalfRecord) {
    LOGCONTEXTW c = plainContext();
    HCTX a = WTOpenW(window(L"a"), &c, TRUE);
    ASSERT_TRUE(a);
    auto child = startHelper({L"open-unreadable"});
    ASSERT_FALSE(child->waitFor("opening").empty());
    EXPECT_EQ(child->wait(20000), static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(*ctxManager.tableLock(), 0u);
    EXPECT_EQ(usedOrders(), (std::vector<uint32_t>{0}));
}

// The producer may hold a record that another process has just closed: no
// packet is made for it.
TEST(StressRecovery, NoPacketForARecordClosedMeanwhile) {
    LOGCONTEXTW c = plainContext();
    HCTX a = WTOpenW(window(L"a"), &c, TRUE);
    ContextRecord* record = ctxManager.getContext(handleOf(a));
    ASSERT_NE(record, nullptr);
    PenReport report{};
    report.pressure = 5;
    EXPECT_EQ(putPacket(loopArray, *record, report, 1), 1u);
    ASSERT_TRUE(WTClose(a));
    uint32_t readCounter = 0, writeCounter = 0;
    loopArray.counters(readCounter, writeCounter);
    EXPECT_EQ(putPacket(loopArray, *record, report, 1), 0u);
    uint32_t readAfter = 0, writeAfter = 0;
    loopArray.counters(readAfter, writeAfter);
    EXPECT_EQ(readAfter, readCounter);
    EXPECT_EQ(writeAfter, writeCounter);
}

// A process that reads no messages any more (one that crashed and is held by
// a debugger, or a hung one) holds up nobody: a context opened on its window
// reads the title without asking it, and the driver's reports for that
// context return.
TEST(StressRecovery, NothingWaitsForAProcessThatReadsNoMessages) {
    auto frozen = startHelper({L"window", L"Krita (not responding)"});
    unsigned long value = 0;
    int foreground = 0;
    ASSERT_EQ(std::sscanf(frozen->waitFor("window").c_str(), "window %lu %d", &value, &foreground), 2);
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    // Its window ends when it quits, and whatever was sent to it fails.
    Watchdog watchdog([&] { frozen->writeLine("quit"); });
    LOGCONTEXTW c = plainContext();
    HCTX context = WTOpenW(window, &c, TRUE);
    ASSERT_TRUE(context);
    ContextRecord* record = ctxManager.getContext(handleOf(context));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->realCursor, 0u);
    TabletInfo info{};
    info.maxX = info.maxY = 10000;
    info.maxPressure = 1023;
    unsigned char cursorState[64] = {1};
    ASSERT_TRUE(qx_wintab_Init(&info, cursorState));
    PenReport report{};
    report.pressure = 100;
    for (int i = 0; i < 3; ++i) {
        report.x = 100u * i;
        // Packets for the window in front; none when the window could not come to the front.
        EXPECT_EQ(qx_wintab_Put(&report), foreground ? 2 : 0);
    }
    qx_wintab_Uninit();
    EXPECT_FALSE(watchdog.fired());
    EXPECT_TRUE(WTClose(context));
}

namespace {

// Runs the stress program to its summary line; the line and the rest of its output.
std::pair<std::string, std::string> stressRun(const std::vector<std::wstring>& args) {
    ChildProcess run(L"wtstress.exe", args);
    EXPECT_TRUE(run.started());
    std::string summary;
    std::vector<std::string> lines;
    ULONGLONG deadline = GetTickCount64() + 90000;
    while (run.started() && summary.empty() && GetTickCount64() < deadline) {
        std::string line = run.readLine(1000);
        if (line.empty()) continue;
        if (line.rfind("summary:", 0) == 0) summary = line;
        else if (line.find("Unhandled page fault") == std::string::npos) lines.push_back(line);
    }
    std::string output;
    for (const auto& line : lines) output += line + "\n";
    EXPECT_EQ(run.wait(20000), 0u) << summary << "\n" << output;
    return {summary, output};
}

} // namespace

// The short run of the stress program (the README names the long one).
TEST(StressRecovery, ShortStressRunEndsClean) {
    const auto [summary, output] = stressRun({L"--seconds", L"20", L"--seed", L"11"});
    ASSERT_FALSE(summary.empty()) << output;
    unsigned operations = 0, faults = 0, hangs = 9, torn = 9, violations = 9, unexpected = 9;
    ASSERT_EQ(std::sscanf(summary.c_str(),
                          "summary: operations=%u faults=%u hangs=%u torn=%u violations=%u unexpected-exits=%u",
                          &operations, &faults, &hangs, &torn, &violations, &unexpected),
              6)
        << summary;
    EXPECT_GT(operations, 10000u) << output;
    EXPECT_GT(faults, 5u) << output;
    EXPECT_EQ(hangs, 0u) << output;
    EXPECT_EQ(torn, 0u) << output;
    EXPECT_EQ(violations, 0u) << output;
    EXPECT_EQ(unexpected, 0u) << output;
}

// A process that writes anything into both regions while the driver puts and
// the applications call every export: no byte written outside a buffer, no
// crash, no message to a window nobody asked it for, no count over 448, and
// once it stops a new context gets packets within a second. The short run;
// the README names the long one.
TEST(StressRecovery, ShortHostileRunBreaksNothing) {
    const auto [summary, output] = stressRun({L"--hostile", L"--seconds", L"10", L"--seed", L"5"});
    ASSERT_FALSE(summary.empty()) << output;
    unsigned operations = 0, scribbles = 0, hangs = 9, violations = 9, unexpected = 9, strays = 9, recovered = 0;
    ASSERT_EQ(std::sscanf(summary.c_str(),
                          "summary: operations=%u scribbles=%u hangs=%u violations=%u unexpected-exits=%u strays=%u "
                          "recovered-ms=%u",
                          &operations, &scribbles, &hangs, &violations, &unexpected, &strays, &recovered),
              7)
        << summary;
    EXPECT_GT(operations, 2000u) << output;
    EXPECT_GT(scribbles, 1000u) << output;
    EXPECT_EQ(hangs, 0u) << output;
    EXPECT_EQ(violations, 0u) << output;
    EXPECT_EQ(unexpected, 0u) << output;
    EXPECT_EQ(strays, 0u) << output;
    EXPECT_GT(recovered, 0u) << output;
    EXPECT_LE(recovered, 1000u) << output;
}

namespace {

// Running processes of the program `exeName`.
int processesNamed(const wchar_t* exeName) {
    WT::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return -1;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        count += _wcsicmp(entry.szExeFile, exeName) == 0;
    return count;
}

} // namespace

// A stress run that a test gives up on ends with every worker it started,
// even one it was starting just then: none is left to hold the output that
// the test's runner waits on.
TEST(StressRecovery, ARunEndedMidwayLeavesNoWorkerBehind) {
    constexpr const wchar_t* worker = L"wtstressworker.exe";
    ASSERT_EQ(processesNamed(worker), 0) << "workers of an earlier run are still running";
    ChildProcess run(L"wtstress.exe", {L"--seconds", L"30", L"--seed", L"3"});
    ASSERT_TRUE(run.started());
    ULONGLONG deadline = GetTickCount64() + 20000;
    while (processesNamed(worker) < 2 && GetTickCount64() < deadline) Sleep(50);
    ASSERT_GE(processesNamed(worker), 2) << "the workers never started";
    run.terminate();
    deadline = GetTickCount64() + 10000;
    while (processesNamed(worker) > 0 && GetTickCount64() < deadline) Sleep(50);
    EXPECT_EQ(processesNamed(worker), 0);
}
