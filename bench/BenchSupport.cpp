/*
 * Resolves the driver library's entry points, times and summarises samples, and runs helper
 * processes that talk through a named memory block. Durations stay raw counter ticks until
 * seconds() converts them, and the formatters scale seconds to the unit shown. A benchmark clears
 * the block with resetControl(), starts a Worker, waits for a flag in the block, and sets quit at
 * the end so that the worker can leave. Failing to load the library, start the driver, map the
 * block or launch a worker ends the process with a code from 2 to 6; a worker that is not ready in
 * time only gives false.
 */
#include "BenchSupport.h"

#include "common/NotReady.h"
#include "common/OurLibrary.h"
#include "common/PlainWindow.h"
#include "common/StartProgram.h"
#include "frame/UniqueStdioFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

template <class F>
void take(HMODULE module, F& function, const char* name) {
    // The step through void* keeps the compiler from warning about a cast between unrelated
    // function types.
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!function) {
        std::fprintf(stderr, "wtbench: the library has no %s\n", name);
        std::exit(3);
    }
}

} // namespace

Library& Library::load() {
    static Library lib;
    // A set module means an earlier call finished the loading, so later calls return the same
    // object.
    if (lib.module) return lib;
    wchar_t chosen[MAX_PATH] = {};
    const std::wstring path =
        GetEnvironmentVariableW(L"WTBENCH_DLL", chosen, MAX_PATH) ? chosen : programFolder() + L"wintab32.dll";
    WT::OurLibrary library;
    const WT::OurLibrary::Outcome outcome = library.open(path);
    if (outcome != WT::OurLibrary::Outcome::loaded) {
        std::fprintf(stderr, "wtbench: %ls\n", library.problem().c_str());
        // Code 3 means a library that is not the expected one, as for a missing export; 2 covers
        // the other failures to open it.
        std::exit(outcome == WT::OurLibrary::Outcome::notOurs ? 3 : 2);
    }
    lib.path = path;
    // Loaded to the end of the process, as a driver keeps it.
    lib.module = library.keep();
    take(lib.module, lib.WTOpenW, "WTOpenW");
    take(lib.module, lib.WTClose, "WTClose");
    take(lib.module, lib.WTPacketsGet, "WTPacketsGet");
    take(lib.module, lib.WTPacketsPeek, "WTPacketsPeek");
    take(lib.module, lib.WTPacket, "WTPacket");
    if (const char* missing = lib.driver.bind(lib.module)) {
        std::fprintf(stderr, "wtbench: the library has no %s\n", missing);
        std::exit(3);
    }
    return lib;
}

void Driver::init(Library& lib) {
    info.deviceId = 1;
    info.maxX = 32767;
    info.maxY = 32767;
    info.maxPressure = 8191;
    info.reportRate = 200;
    cursorState.setCursor(1);
    // The library gets pointers to both members, so this Driver must stay alive while reports are
    // put.
    if (!lib.driver.init(&info, &cursorState)) {
        std::fprintf(stderr, "wtbench: qx_wintab_Init failed\n");
        std::exit(4);
    }
}

PenReport report(uint32_t x, uint32_t y, uint32_t pressure) {
    PenReport r{};
    r.x = x;
    r.y = y;
    r.pressure = pressure;
    r.tiltX = 10;
    r.tiltY = -20;
    // Any nonzero pressure also presses button 1, so pressure 0 describes a hovering pen.
    r.buttons = pressure ? 1 : 0;
    return r;
}

double tickFrequency() {
    // The counter's frequency is fixed while the system runs, so one query serves every
    // conversion.
    static double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    return frequency;
}

int64_t ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double seconds(int64_t t) { return static_cast<double>(t) / tickFrequency(); }

// Busy-waits because Sleep works in milliseconds, far too coarse for waits of a few microseconds.
void spinFor(double s) {
    const int64_t end = ticks() + static_cast<int64_t>(s * tickFrequency());
    while (ticks() < end) YieldProcessor();
}

// Sleeps 1 ms at a time while more than 1.5 ms remain, then spins the rest, since Sleep can
// overrun. A due tick already past returns at once, and the result shows how late the caller is.
int64_t waitUntil(int64_t due) {
    int64_t now = ticks();
    while (due - now > static_cast<int64_t>(0.0015 * tickFrequency())) {
        Sleep(1);
        now = ticks();
    }
    while (now < due) now = ticks();
    return now;
}

// Takes a copy because it sorts: the caller's samples must keep their order for pairedRatios. No
// samples give all zeros.
Stats statsOf(std::vector<double> v) {
    Stats s;
    s.count = v.size();
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    // Rounds to the nearest rank without interpolating. With 300 samples, p99 is 0.99 * 299 + 0.5
    // = 296.51, so index 296; the median is index 150, the upper of the two middle values.
    auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<size_t>(q * (v.size() - 1) + 0.5))]; };
    s.median = at(0.5);
    s.p10 = at(0.1);
    s.p90 = at(0.9);
    s.p99 = at(0.99);
    s.min = v.front();
    s.max = v.back();
    return s;
}

std::string format(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    // Longer text is cut to 1023 characters and still ends in a null.
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

std::string microseconds(const Stats& s, int d) {
    return format("%.*f µs [%.*f–%.*f]", d, s.median * 1e6, d, s.p10 * 1e6, d, s.p90 * 1e6);
}

std::string nanoseconds(const Stats& s, int d) {
    return format("%.*f ns [%.*f–%.*f]", d, s.median * 1e9, d, s.p10 * 1e9, d, s.p90 * 1e9);
}

namespace {
// Pairs rounds by index, so both vectors must be filled in the same round order. Rounds beyond the
// shorter vector and floors of 0 are left out.
std::vector<double> pairedRatios(const std::vector<double>& library, const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (size_t i = 0; i < library.size() && i < floor.size(); ++i)
        if (floor[i] > 0) ratios.push_back(library[i] / floor[i]);
    return ratios;
}
} // namespace

double pairedRatio(const std::vector<double>& library, const std::vector<double>& floor) {
    const std::vector<double> ratios = pairedRatios(library, floor);
    return ratios.empty() ? 0 : statsOf(ratios).median;
}

std::string ratioSpread(const std::vector<double>& library, const std::vector<double>& floor) {
    const std::vector<double> ratios = pairedRatios(library, floor);
    if (ratios.empty()) return "—";
    const Stats s = statsOf(ratios);
    return format("%.2f–%.2f×", s.p10, s.p90);
}

Control& control() {
    static Control* block = [] {
        HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Control),
                                            L"WTBench_Control");
        // Read before any other call can change the last error. Only the process that created the
        // mapping may zero it; a worker that opens it later would otherwise wipe what the
        // benchmark has already set.
        bool created = GetLastError() != ERROR_ALREADY_EXISTS;
        void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(Control)) : nullptr;
        if (!view) {
            std::fprintf(stderr, "wtbench: cannot map the control block\n");
            std::exit(5);
        }
        if (created) std::memset(view, 0, sizeof(Control));
        return static_cast<Control*>(view);  // kept for the life of the process
    }();
    return *block;
}

Worker::Worker(const std::wstring& arguments) {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    // The quotes keep a program path with spaces as one argument.
    std::wstring line = L"\"" + std::wstring(exe) + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    WT::UniqueProcessInformation pi;
    if (!WT::startProgram(exe, line, si, pi)) {
        std::fprintf(stderr, "wtbench: cannot start a worker (error %lu)\n", GetLastError());
        std::exit(6);
    }
    process_ = pi.takeProcess();
}

Worker::~Worker() {
    if (!process_) return;
    // Gives the worker 10 seconds to leave by itself, so set quit first or this blocks for that
    // long before ending it.
    if (WaitForSingleObject(process_.get(), 10000) != WAIT_OBJECT_0) TerminateProcess(process_.get(), 1);
}

bool Worker::wait(DWORD ms) { return WaitForSingleObject(process_.get(), ms) == WAIT_OBJECT_0; }

void Worker::kill() { TerminateProcess(process_.get(), 1); }

// Any nonzero value ends the wait, negative ones too, so callers must test for a negative ready
// flag themselves.
bool waitFlag(volatile LONG& flag, DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (!flag) {
        if (GetTickCount64() > end) return false;
        Sleep(1);
    }
    return true;
}

bool applicationReady(const char* benchmark) {
    Control& c = control();
    if (!waitFlag(c.ready[0]) || c.ready[0] < 0) {
        note("%s: the application did not open its context", benchmark);
        return false;
    }
    Sleep(100);
    return true;
}

HWND makeWindow(const wchar_t* title, bool messageOnly) {
    HWND w = WT::windowOrEnd(WT::makePlainWindow(L"WTBenchWindow", title, messageOnly ? 0 : WS_OVERLAPPEDWINDOW,
                                                 messageOnly ? HWND_MESSAGE : nullptr, 200));
    if (!messageOnly) ShowWindow(w, SW_SHOW);
    return w;
}

void drainMessages() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

LOGCONTEXTW appContext(UINT pktData) {
    LOGCONTEXTW lc{};
    wcscpy(lc.lcName, L"bench context");
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktData = pktData;
    // A typical digitizing context: the tablet mapped onto a 1920 x 1080 screen.
    lc.lcInExtX = 32767;
    lc.lcInExtY = 32767;
    lc.lcOutExtX = 1920;
    lc.lcOutExtY = 1080;
    return lc;
}

std::wstring SettingsOverride::path() { return WT::driverFolderFile(L"wintab32.ini"); }

// kept_ is constructed before this body overwrites the file, an order that restoring the old
// contents depends on.
SettingsOverride::SettingsOverride(const std::string& text) { WT::writeFile(path(), text); }

namespace {
std::vector<std::string> keptNotes;
}

void note(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    keptNotes.push_back(text);
    std::fprintf(stderr, "  %s\n", text);
    std::fflush(stderr);
}

const std::vector<std::string>& notes() { return keptNotes; }

// Also clears quit and the ready flags of the last benchmark, which would otherwise stop new
// workers or pass for their readiness.
void resetControl() { std::memset(const_cast<Control*>(&control()), 0, sizeof(Control)); }

bool& smokeRun() {
    static bool smoke = false;
    return smoke;
}

} // namespace bench
