// Verbs that drive the library for a long time and report what the process
// holds before and after: a leak of a handle or of memory per call shows up
// as a count that grows with the number of calls.
#include "contexts/ContextApi.h"
#include "delivery/PacketFunctions.h"
#include "diag/Log.h"
#include "frame/TextUtil.h"
#include "frame/Wintab.h"
#include "helper/Verbs.h"
#include "producer/DriverCursorState.h"
#include "producer/DriverExports.h"
#include "shared/PenReport.h"
#include "shared/TabletInfo.h"
#include "support/FullPacket.h"
#include "support/ProcessUsage.h"

#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace WT;
using Args = HelperArgs;

// What the system says the process holds. Where it keeps no count (Wine
// answers 0 for both) the handles are found by asking for each possible
// value and the private memory is the sum of the committed private regions.
struct Usage {
    DWORD handleCount = 0;
    DWORD openHandles = 0;
    unsigned long long privateUsage = 0;
    unsigned long long committedPrivate = 0;
};

Usage usage() {
    Usage u;
    GetProcessHandleCount(GetCurrentProcess(), &u.handleCount);
    u.privateUsage = privateUsageBytes();
    u.openHandles = openHandles();
    u.committedPrivate = committedPrivateBytes();
    return u;
}

// The application side: removes every queued message and every packet.
struct Drain {
    HCTX context = nullptr;
    unsigned long long packets = 0;
    unsigned long long messages = 0;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(sizeof(FullPacket) * 448);

    void run() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WT_DEFBASE) ++messages;
            else DispatchMessageW(&m);
        }
        for (int got; (got = WTPacketsGet(context, 448, buffer.data())) > 0;) packets += static_cast<unsigned>(got);
    }
};

// A foreground window of this process with a context asking for every field.
HCTX openForegroundContext(const wchar_t* title) {
    HWND window = makeWindow(title, L"WTResourceWindow");
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    LOGCONTEXTW lc{};
    lstrcpyW(lc.lcName, L"resource");
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktData = 0x3FFF;
    return WTOpenW(window, &lc, TRUE);
}

// drain-app: the application on top, emptying its queue and the ring until
// told to quit. Prints "opened <handle>", at the end "drained <packets>
// <messages>".
int drainApp(const Args&) {
    Drain drain;
    drain.context = openForegroundContext(L"resource app");
    say("opened %u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(drain.context)));
    std::atomic<bool> quit{false};
    std::thread reader([&] {
        waitForQuit();
        quit = true;
    });
    while (!quit) {
        drain.run();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    reader.join();
    drain.run();
    say("drained %llu %llu", drain.packets, drain.messages);
    WTClose(drain.context);
    return 0;
}

// put-many <count> [self]: the driver. A warm-up of strokes first, then
// <count> puts in strokes of 500 reports each, with the usage of the process
// measured between. With "self" the context on top is this process's own,
// drained every 1000 puts; otherwise the foreground window belongs to
// another process. Prints "progress <puts>" every 5000 puts, so that a reader
// waits for a stuck driver and not for a slow window server, then
// "usage <what> <before> <after>" for each measure of Usage, then
// "puts <count> <stored> <milliseconds>".
int putMany(const Args& args) {
    unsigned long count = number(args, 0, 1000000);
    bool self = args.size() > 1 && args[1] == L"self";
    Drain drain;
    if (self) drain.context = openForegroundContext(L"resource self");

    TabletInfo info{};
    info.maxX = info.maxY = 10000;
    info.maxPressure = 8191;
    info.reportRate = 200;
    info.deviceId = 1;
    DriverCursorRecord cursorState;
    uint32_t cursor = 1;
    cursorState.setCursor(cursor);
    if (!qx_wintab_Init(&info, &cursorState)) return 2;

    unsigned long stored = 0;
    auto strokes = [&](unsigned long n) {
        for (unsigned long i = 0; i < n; ++i) {
            PenReport r{};
            r.x = i % 10000;
            r.y = (i * 7) % 10000;
            r.pressure = static_cast<uint32_t>(i % 500 == 499 ? 0 : 1 + i % 8000);
            r.buttons = r.pressure ? 1 : 0;
            if (qx_wintab_Put(&r) != 0) ++stored;
            if (i % 500 == 499) qx_wintab_OnTimeout(0);
            if (self && i % 1000 == 999) drain.run();
            if (i % 5000 == 4999) say("progress %lu", i + 1);
        }
    };
    strokes(10000);
    if (self) drain.run();
    Usage before = usage();
    stored = 0;
    ULONGLONG start = GetTickCount64();
    strokes(count);
    ULONGLONG elapsed = GetTickCount64() - start;
    if (self) drain.run();
    Usage after = usage();
    qx_wintab_Uninit();
    say("usage handle-count %lu %lu", before.handleCount, after.handleCount);
    say("usage open-handles %lu %lu", before.openHandles, after.openHandles);
    say("usage private-usage %llu %llu", before.privateUsage, after.privateUsage);
    say("usage committed-private %llu %llu", before.committedPrivate, after.committedPrivate);
    say("puts %lu %lu %llu", count, stored, elapsed);
    if (self) WTClose(drain.context);
    return 0;
}

// plain-log [text]: a plain Log writer of this process, switched on, writes
// one line. Prints "log <opened> <file name>".
int plainLogLine(const Args& args) {
    Log log;
    log.switchOn();
    bool opened = log.openFile();
    log.write(L"%s", args.empty() ? L"plain line" : args[0].c_str());
    say("log %d %s", opened ? 1 : 0, toNarrow(Log::fileName()).c_str());
    return 0;
}

const VerbRegistration plainLogVerb(L"plain-log", plainLogLine);
const VerbRegistration drainAppVerb(L"drain-app", drainApp);
const VerbRegistration putManyVerb(L"put-many", putMany);

} // namespace
