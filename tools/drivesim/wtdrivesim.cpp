// A driver process without a tablet: loads wintab32.dll, describes a tablet
// and hands over pen reports from a CSV file, a recorded stroke.log or the
// built-in session, as the tablet maker's driver would.
#include "common/FileVersion.h"
#include "common/Options.h"
#include "common/OurLibrary.h"
#include "drivesim/ContextWatch.h"
#include "drivesim/SentLog.h"
#include "drivesim/SessionInput.h"
#include "frame/ScopeExit.h"
#include "producer/DriverCursorState.h"
#include "shared/PenReport.h"
#include "shared/TabletInfo.h"

#include "WtVersion.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using InitFn = BOOL(WINAPI*)(const TabletInfo*, const void*);
using UninitFn = void(WINAPI*)();
using SetTabletInfoFn = void(WINAPI*)(const TabletInfo*);
using SetDebugOutFn = void(WINAPI*)(DWORD);
using IsControlCursorFn = BOOL(WINAPI*)();
using PutFn = int(WINAPI*)(const PenReport*);
using OnTimeoutFn = void(WINAPI*)(DWORD);

const wchar_t usage[] =
    L"usage: wtdrivesim.exe [--dll PATH] [--csv FILE | --strokes FILE] [options]\n"
    L"  --dll PATH            wintab32.dll by full path (default: the one next to this program, else the system folder's)\n"
    L"  --csv FILE            play time_ms,x,y,pressure[,tilt_x,tilt_y[,buttons[,cursor]]] lines\n"
    L"  --strokes FILE        replay a stroke.log written by the stroke recorder\n"
    L"  --shaped              with --strokes: play the recorded ps values instead of ps0\n"
    L"                        (without an input the built-in session is played)\n"
    L"  --sent FILE           write one line per report and time-out: packet serial, time sent, values\n"
    L"  --model ID            tablet model number (default 1)\n"
    L"  --size WxH            tablet size in tablet units (default 21600x13500)\n"
    L"  --pressure-levels N   pressure levels, 2..65536 (default 8192)\n"
    L"  --rate HZ             report rate, 1..1000 (default 200)\n"
    L"  --cursor N            cursor number of reports without one, 0..11 (default 1, the stylus)\n"
    L"  --gap MS              with --csv: a pause longer than this ends a stroke (default 200)\n"
    L"  --fast                play as fast as possible instead of in real time\n"
    L"  --wait-context MS     first wait up to MS for a context (digitizing or system) in the foreground window\n"
    L"  --debug-out           switch the library's debug output on for processes started later\n"
    L"  --quiet               no progress line\n"
    L"Exit code 0 when it played reports, 1 when there were none, 2 for bad options or files,\n"
    L"3 when it played the good lines of an input with bad ones.\n";

std::atomic<bool> stopRequested{false};

BOOL WINAPI onConsoleControl(DWORD) {
    stopRequested = true;
    return TRUE;
}

double nowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The driver's own cursor record; the library reads the cursor number in it.
struct CursorState {
    unsigned char bytes[64] = {};
    void setCursor(uint32_t number) { std::memcpy(bytes + driverCursorNumberOffset, &number, sizeof number); }
};
static_assert(sizeof(CursorState) >= driverCursorNumberOffset + 4, "");

struct Driver {
    InitFn init;
    UninitFn uninit;
    SetTabletInfoFn setTabletInfo;
    SetDebugOutFn setDebugOut;
    IsControlCursorFn isControlCursor;
    PutFn put;
    OnTimeoutFn onTimeout;

    bool bind(const WT::OurLibrary& library) {
        init = library.function<InitFn>("qx_wintab_Init");
        uninit = library.function<UninitFn>("qx_wintab_Uninit");
        setTabletInfo = library.function<SetTabletInfoFn>("qx_wintab_SetTabletInfo");
        setDebugOut = library.function<SetDebugOutFn>("qx_wintab_SetDebugOut");
        isControlCursor = library.function<IsControlCursorFn>("qx_wintab_IsControlCursor");
        put = library.function<PutFn>("qx_wintab_Put");
        onTimeout = library.function<OnTimeoutFn>("qx_wintab_OnTimeout");
        return init && uninit && setTabletInfo && setDebugOut && isControlCursor && put && onTimeout;
    }
};

// A system context takes the pen as the mouse: as a real driver does, the
// pointer is moved to each report's place on the screen, the whole tablet
// on the whole virtual screen, as the library maps such a context's packets.
class ScreenPointer {
public:
    ScreenPointer(uint32_t tabletWidth, uint32_t tabletHeight)
        : tabletWidth_(tabletWidth), tabletHeight_(tabletHeight), left_(GetSystemMetrics(SM_XVIRTUALSCREEN)),
          top_(GetSystemMetrics(SM_YVIRTUALSCREEN)), width_(GetSystemMetrics(SM_CXVIRTUALSCREEN)),
          height_(GetSystemMetrics(SM_CYVIRTUALSCREEN)) {}
    void moveTo(const PenReport& report) const {
        SetCursorPos(static_cast<int>(left_ + static_cast<int64_t>(report.x) * width_ / tabletWidth_),
                     static_cast<int>(top_ + static_cast<int64_t>(report.y) * height_ / tabletHeight_));
    }

private:
    int64_t tabletWidth_, tabletHeight_, left_, top_, width_, height_;
};

// Waits for a context in the foreground window; says what it found.
void waitForContext(const Driver& driver, DWORD timeoutMs) {
    std::printf("waiting up to %lu ms for a context in the foreground window\n", timeoutMs);
    std::fflush(stdout);
    WT::ContextWatch contexts;
    contexts.open();
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    WT::ForegroundContext found = WT::ForegroundContext::none;
    for (;;) {
        // Without the table only a digitizing context can be seen.
        if (contexts.watching())
            found = contexts.foreground();
        else if (driver.isControlCursor())
            found = WT::ForegroundContext::digitizing;
        if (found != WT::ForegroundContext::none || stopRequested || GetTickCount64() >= deadline) break;
        Sleep(20);
    }
    std::printf(found == WT::ForegroundContext::system       ? "system context found\n"
                : found == WT::ForegroundContext::digitizing ? "digitizing context found\n"
                                                             : "no context found; playing anyway\n");
    std::fflush(stdout);
}

class Progress {
public:
    Progress(size_t total, bool shown) : total_(total), shown_(shown && total >= 2000) {}
    void update(size_t done) {
        if (!shown_) return;
        double now = nowMs();
        if (done != total_ && now - last_ < 250) return;
        last_ = now;
        std::fprintf(stderr, "\rplaying %zu/%zu reports (%zu%%)", done, total_, total_ ? done * 100 / total_ : 100);
        std::fflush(stderr);
    }
    void finish() {
        if (shown_) std::fprintf(stderr, "\n");
    }

private:
    size_t total_;
    bool shown_;
    double last_ = -1e9;
};

} // namespace

int wmain(int argc, wchar_t** argv) {
    WT::Options options(argc, argv, {L"fast", L"quiet", L"debug-out", L"shaped", L"help"},
                        {L"dll", L"csv", L"strokes", L"model", L"size", L"pressure-levels", L"rate", L"cursor", L"gap",
                         L"wait-context", L"sent"});
    if (options.has(L"help")) {
        std::fwprintf(stdout, L"%ls", usage);
        return 0;
    }
    uint32_t width = 21600, height = 13500;
    options.size(L"size", width, height, 1, 0x7FFFFFFF);
    const uint32_t model = static_cast<uint32_t>(options.number(L"model", 1, 0, 0xFFFFFFFF));
    const uint32_t levels = static_cast<uint32_t>(options.number(L"pressure-levels", 8192, 2, 65536));
    const uint32_t rate = static_cast<uint32_t>(options.number(L"rate", 200, 1, 1000));
    const uint32_t cursor = static_cast<uint32_t>(options.number(L"cursor", 1, 0, 11));
    const double gap = static_cast<double>(options.number(L"gap", 200, 1, 3600000));
    const DWORD waitContext = static_cast<DWORD>(options.number(L"wait-context", 0, 0, 3600000));
    if (options.has(L"csv") && options.has(L"strokes")) options.fail(L"give --csv or --strokes, not both");
    if (!options.words().empty()) options.fail(L"unexpected argument " + options.words().front());
    if (!options.ok()) {
        std::fwprintf(stderr, L"wtdrivesim: %ls\n%ls", options.error().c_str(), usage);
        return 2;
    }

    std::printf("wtdrivesim " WT_VERSION_TEXT "\n");
    WT::OurLibrary library;
    if (!library.load(options.text(L"dll", WT::defaultLibrary()))) return 2;
    Driver driver{};
    if (!driver.bind(library)) {
        std::fwprintf(stderr, L"%ls lacks a driver-interface export\n", library.path().c_str());
        return 2;
    }
    WT::printLoaded(library.path());

    // Read the input before touching the library's state, so a bad file
    // changes nothing.
    const WT::TabletLimits limits{width, height, levels - 1, rate};
    WT::Session session;
    std::wstring source = L"the built-in session";
    if (options.has(L"csv") || options.has(L"strokes")) {
        source = options.has(L"csv") ? options.text(L"csv") : options.text(L"strokes");
        WT::Problems problems(source);
        bool read = options.has(L"csv")
                        ? WT::readCsvSession(source, limits, cursor, gap, session, problems)
                        : WT::readStrokeLog(source, limits, cursor, options.has(L"shaped"), session, problems);
        if (!read) {
            std::fwprintf(stderr, L"cannot read %ls: %hs\n", source.c_str(), std::strerror(errno));
            return 2;
        }
    } else {
        session = WT::defaultSession(limits, cursor);
    }
    std::printf("input: %ls: %zu strokes, %zu reports, %zu bad lines%s\n", source.c_str(), session.strokes.size(),
                session.reports, session.badLines,
                session.truncated ? ", cut at the report limit" : "");
    std::fflush(stdout);

    WT::SentLog sentLog;
    if (options.has(L"sent")) {
        if (!sentLog.open(options.text(L"sent"))) return 2;
        // The library mapped the ring when it loaded.
        if (!sentLog.watchRing()) std::fprintf(stderr, "the packet ring is not mapped: no serials in the sent file\n");
    }

    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    // A driver starts before it has found its tablet, then describes it.
    CursorState cursorState;
    cursorState.setCursor(cursor);
    TabletInfo noTablet{};
    if (!driver.init(&noTablet, &cursorState)) {
        std::fprintf(stderr, "qx_wintab_Init failed (error %lu)\n", GetLastError());
        return 2;
    }
    // Uninit however the run ends from here.
    auto uninit = WT::scopeExit([&driver] { driver.uninit(); });
    TabletInfo info{};
    info.deviceId = model;
    info.maxX = width;
    info.maxY = height;
    info.maxPressure = static_cast<uint16_t>(levels - 1);
    info.reportRate = static_cast<uint16_t>(rate);
    driver.setTabletInfo(&info);
    if (options.has(L"debug-out")) driver.setDebugOut(1);
    std::printf("tablet: model %u, %ux%u, %u pressure levels, %u reports/s\n", model, width, height, levels, rate);
    std::fflush(stdout);

    if (waitContext > 0) waitForContext(driver, waitContext);

    const bool fast = options.has(L"fast");
    std::printf("playing %s\n", fast ? "as fast as possible" : "in real time");
    std::fflush(stdout);
    size_t results[3] = {0, 0, 0};
    size_t sent = 0, timeouts = 0, packets = 0;
    PenReport lastPut{};
    uint32_t lastCursor = cursor;
    Progress progress(session.reports, !options.has(L"quiet"));
    const ScreenPointer pointer(width, height);
    const double start = nowMs();
    for (const WT::Stroke& stroke : session.strokes) {
        for (const WT::Sample& sample : stroke) {
            if (stopRequested) break;
            if (!fast) {
                double wait = start + sample.timeMs - nowMs();
                if (wait >= 1) Sleep(static_cast<DWORD>(wait));
            }
            PenReport report = sample.report;
            // The tip button is down whenever the pen presses.
            if (report.pressure > 0) report.buttons |= 1;
            cursorState.setCursor(sample.cursor);
            sentLog.before();
            int result = driver.put(&report);
            packets += sentLog.after("report", report, sample.cursor);
            if (result == 1) pointer.moveTo(report);
            lastPut = report;
            lastCursor = sample.cursor;
            ++results[result >= 0 && result <= 2 ? result : 0];
            ++sent;
            progress.update(sent);
        }
        // The pen has left: close the proximity period as a driver's time-out does.
        sentLog.before();
        driver.onTimeout(0);
        // The library repeats the last report without pressure or buttons.
        lastPut.pressure = 0;
        lastPut.buttons = 0;
        packets += sentLog.after("timeout", lastPut, lastCursor);
        ++timeouts;
        if (stopRequested) break;
    }
    progress.finish();
    const double seconds = (nowMs() - start) / 1000.0;
    uninit.reset();
    const bool counted = sentLog.watching();
    const bool sentWritten = sentLog.close();
    std::printf("sent: reports=%zu strokes=%zu digitizing=%zu system=%zu none=%zu timeouts=%zu bad-lines=%zu "
                "seconds=%.2f",
                sent, session.strokes.size(), results[2], results[1], results[0], timeouts, session.badLines, seconds);
    // Known only from the ring's counter, so only with a sent file.
    if (counted) std::printf(" packets=%zu", packets);
    std::printf("%s\n", stopRequested ? " (stopped)" : "");
    if (sent > 0 && results[0] == sent)
        std::printf("no application took the reports: no window with a Wintab context was in the foreground\n");
    std::fflush(stdout);
    if (!sentWritten) return 2;
    if (sent == 0) return 1;
    // The good lines were played, but the input was not all good.
    return session.badLines > 0 ? 3 : 0;
}
