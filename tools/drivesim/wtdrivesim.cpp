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
#include "producer/DriverExports.h"
#include "shared/PenReport.h"
#include "shared/TabletInfo.h"

#include "WtVersion.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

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

using Driver = WT::DriverInterface;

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

// What the command line asks for.
struct Settings {
    uint32_t width = 21600, height = 13500;
    uint32_t model = 1, levels = 8192, rate = 200, cursor = 1;
    double gap = 200;
    DWORD waitContext = 0;
};

// The options' values, or false after saying what is wrong.
bool readSettings(WT::Options& options, Settings& settings) {
    options.size(L"size", settings.width, settings.height, 1, 0x7FFFFFFF);
    settings.model = static_cast<uint32_t>(options.number(L"model", 1, 0, 0xFFFFFFFF));
    settings.levels = static_cast<uint32_t>(options.number(L"pressure-levels", 8192, 2, 65536));
    settings.rate = static_cast<uint32_t>(options.number(L"rate", 200, 1, 1000));
    settings.cursor = static_cast<uint32_t>(options.number(L"cursor", 1, 0, 11));
    settings.gap = static_cast<double>(options.number(L"gap", 200, 1, 3600000));
    settings.waitContext = static_cast<DWORD>(options.number(L"wait-context", 0, 0, 3600000));
    if (options.has(L"csv") && options.has(L"strokes")) options.fail(L"give --csv or --strokes, not both");
    if (!options.words().empty()) options.fail(L"unexpected argument " + options.words().front());
    if (options.ok()) return true;
    std::fwprintf(stderr, L"wtdrivesim: %ls\n%ls", options.error().c_str(), usage);
    return false;
}

// Loads the library and binds the driver interface; false after saying why not.
bool loadDriver(const WT::Options& options, WT::OurLibrary& library, Driver& driver) {
    if (!library.load(options.text(L"dll", WT::defaultLibrary()))) return false;
    if (driver.bind(library.module())) {
        std::fwprintf(stderr, L"%ls lacks a driver-interface export\n", library.path().c_str());
        return false;
    }
    WT::printLoaded(library.path());
    return true;
}

// The session to play: a file's or the built-in one. False when the file
// cannot be read.
bool readInput(const WT::Options& options, const Settings& settings, WT::Session& session) {
    const WT::TabletLimits limits{settings.width, settings.height, settings.levels - 1, settings.rate};
    std::wstring source = L"the built-in session";
    if (options.has(L"csv") || options.has(L"strokes")) {
        source = options.has(L"csv") ? options.text(L"csv") : options.text(L"strokes");
        WT::Problems problems(source);
        bool read = options.has(L"csv")
                        ? WT::readCsvSession(source, limits, settings.cursor, settings.gap, session, problems)
                        : WT::readStrokeLog(source, limits, settings.cursor, options.has(L"shaped"), session,
                                            problems);
        if (!read) {
            std::fwprintf(stderr, L"cannot read %ls: %hs\n", source.c_str(), std::strerror(errno));
            return false;
        }
    } else {
        session = WT::defaultSession(limits, settings.cursor);
    }
    std::printf("input: %ls: %zu strokes, %zu reports, %zu bad lines%s\n", source.c_str(), session.strokes.size(),
                session.reports, session.badLines, session.truncated ? ", cut at the report limit" : "");
    std::fflush(stdout);
    return true;
}

// The tablet as the library is told it once Init has run.
void describeTablet(const Driver& driver, const Settings& settings, bool debugOut) {
    TabletInfo info{};
    info.deviceId = settings.model;
    info.maxX = settings.width;
    info.maxY = settings.height;
    info.maxPressure = static_cast<uint16_t>(settings.levels - 1);
    info.reportRate = static_cast<uint16_t>(settings.rate);
    driver.setTabletInfo(&info);
    if (debugOut) driver.setDebugOut(1);
    std::printf("tablet: model %u, %ux%u, %u pressure levels, %u reports/s\n", settings.model, settings.width,
                settings.height, settings.levels, settings.rate);
    std::fflush(stdout);
}

// What a play handed over, as the last line reports it.
struct Played {
    size_t results[3] = {0, 0, 0};
    size_t sent = 0, timeouts = 0, packets = 0;
    double seconds = 0;
};

// Hands over every report at its time (or at once), and after each stroke
// the time-out that closes the pen's proximity period.
Played play(const Driver& driver, const WT::Session& session, const Settings& settings, DriverCursorRecord& cursorState,
            WT::SentLog& sentLog, bool fast, bool quiet) {
    std::printf("playing %s\n", fast ? "as fast as possible" : "in real time");
    std::fflush(stdout);
    Played played;
    PenReport lastPut{};
    uint32_t lastCursor = settings.cursor;
    Progress progress(session.reports, !quiet);
    const ScreenPointer pointer(settings.width, settings.height);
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
            played.packets += sentLog.after("report", report, sample.cursor);
            if (result == 1) pointer.moveTo(report);
            lastPut = report;
            lastCursor = sample.cursor;
            ++played.results[result >= 0 && result <= 2 ? result : 0];
            progress.update(++played.sent);
        }
        // The pen has left: close the proximity period as a driver's time-out does.
        sentLog.before();
        driver.onTimeout(0);
        // The library repeats the last report without pressure or buttons.
        lastPut.pressure = 0;
        lastPut.buttons = 0;
        played.packets += sentLog.after("timeout", lastPut, lastCursor);
        ++played.timeouts;
        if (stopRequested) break;
    }
    progress.finish();
    played.seconds = (nowMs() - start) / 1000.0;
    return played;
}

void printSent(const Played& played, const WT::Session& session, bool counted) {
    std::printf("sent: reports=%zu strokes=%zu digitizing=%zu system=%zu none=%zu timeouts=%zu bad-lines=%zu "
                "seconds=%.2f",
                played.sent, session.strokes.size(), played.results[2], played.results[1], played.results[0],
                played.timeouts, session.badLines, played.seconds);
    // Known only from the ring's counter, so only with a sent file.
    if (counted) std::printf(" packets=%zu", played.packets);
    std::printf("%s\n", stopRequested ? " (stopped)" : "");
    if (played.sent > 0 && played.results[0] == played.sent)
        std::printf("no application took the reports: no window with a Wintab context was in the foreground\n");
    std::fflush(stdout);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    WT::Options options(argc, argv, {L"fast", L"quiet", L"debug-out", L"shaped", L"help"},
                        {L"dll", L"csv", L"strokes", L"model", L"size", L"pressure-levels", L"rate", L"cursor", L"gap",
                         L"wait-context", L"sent"});
    if (options.has(L"help")) {
        std::fwprintf(stdout, L"%ls", usage);
        return 0;
    }
    Settings settings;
    if (!readSettings(options, settings)) return 2;

    std::printf("wtdrivesim " WT_VERSION_TEXT "\n");
    WT::OurLibrary library;
    Driver driver;
    if (!loadDriver(options, library, driver)) return 2;
    // Read the input before touching the library's state, so a bad file
    // changes nothing.
    WT::Session session;
    if (!readInput(options, settings, session)) return 2;

    WT::SentLog sentLog;
    if (options.has(L"sent")) {
        if (!sentLog.open(options.text(L"sent"))) return 2;
        // The library mapped the ring when it loaded.
        if (!sentLog.watchRing()) std::fprintf(stderr, "the packet ring is not mapped: no serials in the sent file\n");
    }

    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    // A driver starts before it has found its tablet, then describes it.
    DriverCursorRecord cursorState;
    cursorState.setCursor(settings.cursor);
    TabletInfo noTablet{};
    if (!driver.init(&noTablet, &cursorState)) {
        std::fprintf(stderr, "qx_wintab_Init failed (error %lu)\n", GetLastError());
        return 2;
    }
    // Uninit however the run ends from here.
    auto uninit = WT::scopeExit([&driver] { driver.uninit(); });
    describeTablet(driver, settings, options.has(L"debug-out"));
    if (settings.waitContext > 0) waitForContext(driver, settings.waitContext);
    const Played played =
        play(driver, session, settings, cursorState, sentLog, options.has(L"fast"), options.has(L"quiet"));
    uninit.reset();
    const bool counted = sentLog.watching();
    const bool sentWritten = sentLog.close();
    printSent(played, session, counted);
    if (!sentWritten) return 2;
    if (played.sent == 0) return 1;
    // The good lines were played, but the input was not all good.
    return session.badLines > 0 ? 3 : 0;
}
