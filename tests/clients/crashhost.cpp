// A host program with a crash reporter of its own, as painting programs have.
// It installs its filter (or removes every filter), then loads wintab32.dll
// by full path and crashes.
//
//   crashhost.exe <reporter> <where>
//     reporter: executes  its filter reports and ends the process
//               continues its filter reports and lets the system go on
//               none      no filter at all
//     where:    table     inside WTOpenW, holding the context table's lock
//               ring      inside WTPacketsGet, holding the ring's lock
//               outside   in the program itself
//   crashhost.exe debugger <pid> <event>
//     stands in for the system's crash debugger: notes the pid in
//     "crash-debugger.txt" next to the program and lets the crashed one go.
//
// The reporter prints "reporter table=<word> ring=<word>": the two lock words
// as it finds them, which are free (0) when the library let go of them first.
#include "clients/ClientSupport.h"

#include "frame/UniqueHandle.h"
#include "frame/UniqueStdioFile.h"
#include "shared/ContextRecord.h"
#include "shared/LoopArray.h"
#include "shared/PenReport.h"
#include "shared/TabletInfo.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

using namespace client;

namespace {

// The lock word of a named region, read through a view of our own.
unsigned long lockWordOf(const wchar_t* region, size_t offset) {
    WT::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ, FALSE, region));
    if (!mapping) return 0xFFFFFFFFul;
    WT::UniqueMapView view(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
    if (!view) return 0xFFFFFFFFul;
    return *reinterpret_cast<const volatile uint32_t*>(static_cast<const unsigned char*>(view.get()) + offset);
}

LONG reporterAnswer = EXCEPTION_EXECUTE_HANDLER;

LONG WINAPI reporter(EXCEPTION_POINTERS* info) {
    say("reporter table=%lu ring=%lu code=%lx", lockWordOf(contextRegionName, offsetof(ContextRegion, tableLock)),
        lockWordOf(ringRegionName, offsetof(RingRegion, ringLock)), info->ExceptionRecord->ExceptionCode);
    return reporterAnswer;
}

int standInDebugger(const wchar_t* pid, const wchar_t* event) {
    WT::UniqueStdioFile note(_wfopen(besideProgram(L"crash-debugger.txt").c_str(), L"w"));
    if (note) std::fprintf(note.get(), "%ls\n", pid);
    HANDLE ready = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(_wtoi64(event)));
    if (ready) SetEvent(ready);
    return 0;
}

[[noreturn]] void crashHere() {
    *static_cast<volatile int*>(nullptr) = 1;
    std::abort();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 4 && std::wcscmp(argv[1], L"debugger") == 0) return standInDebugger(argv[2], argv[3]);
    if (argc < 3) {
        say("usage: crashhost <executes|continues|none> <table|ring|outside>");
        return 64;
    }
    const std::wstring reporterKind = argv[1], where = argv[2];
    if (reporterKind == L"none") {
        SetUnhandledExceptionFilter(nullptr); // not even the run-time library's
    } else {
        reporterAnswer = reporterKind == L"continues" ? EXCEPTION_CONTINUE_SEARCH : EXCEPTION_EXECUTE_HANDLER;
        SetUnhandledExceptionFilter(reporter);
    }

    HMODULE dll = loadWintab();
    auto wtOpen = exportOf<HCTX(WINAPI*)(HWND, LOGCONTEXTW*, BOOL)>(dll, "WTOpenW");
    auto wtPacketsGet = exportOf<int(WINAPI*)(HCTX, int, LPVOID)>(dll, "WTPacketsGet");
    auto init = exportOf<BOOL(WINAPI*)(const TabletInfo*, const void*)>(dll, "qx_wintab_Init");
    auto put = exportOf<int(WINAPI*)(const PenReport*)>(dll, "qx_wintab_Put");

    HWND window = makeWindow(L"Crashing Paint", L"CrashingPaint");
    showInFront(window);
    // A bad pointer from the program itself, as a careless caller passes.
    void* const bad = reinterpret_cast<void*>(static_cast<uintptr_t>(16));
    say("crashing %lu", GetCurrentProcessId());
    if (where == L"table") wtOpen(window, static_cast<LOGCONTEXTW*>(bad), TRUE);
    if (where == L"ring") {
        LOGCONTEXTW lc{};
        lc.lcMsgBase = WT_DEFBASE;
        lc.lcPktData = PK_X | PK_Y | PK_NORMAL_PRESSURE;
        HCTX ctx = wtOpen(window, &lc, TRUE);
        // This program is its own tablet driver, so a packet is queued.
        TabletInfo tablet{};
        tablet.maxX = tablet.maxY = 1000;
        tablet.maxPressure = 1023;
        tablet.reportRate = 100;
        tablet.deviceId = 1;
        unsigned char cursorState[64] = {};
        init(&tablet, cursorState);
        PenReport report{};
        report.x = report.y = 10;
        report.pressure = 100;
        report.buttons = 1;
        put(&report);
        wtPacketsGet(ctx, 1, bad);
    }
    crashHere();
}
