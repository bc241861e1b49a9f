// What every benchmark shares: the library loaded by full path, a clock,
// statistics, the worker processes and the control block they share.
#pragma once

#include "common/DriverFolder.h"
#include "common/Program.h"
#include "frame/UniqueHandle.h"
#include "frame/Wintab.h"
#include "producer/DriverCursorState.h"
#include "producer/DriverExports.h"
#include "shared/PenReport.h"
#include "shared/TabletInfo.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// The exports the benchmarks call, taken from the DLL with GetProcAddress.
struct Library {
    HMODULE module = nullptr;
    std::wstring path;
    HCTX(WINAPI* WTOpenW)(HWND, LOGCONTEXTW*, BOOL) = nullptr;
    BOOL(WINAPI* WTClose)(HCTX) = nullptr;
    int(WINAPI* WTPacketsGet)(HCTX, int, LPVOID) = nullptr;
    int(WINAPI* WTPacketsPeek)(HCTX, int, LPVOID) = nullptr;
    BOOL(WINAPI* WTPacket)(HCTX, UINT, LPVOID) = nullptr;
    WT::DriverInterface driver;

    // Loads wintab32.dll by full path (the one next to this program unless
    // WTBENCH_DLL names another) and checks that it is the driver's library.
    // Exits the process when it is not.
    static Library& load();
};

using WT::programFolder;

// The driver side of one process: a tablet description and the cursor record
// that must outlive the Put calls.
struct Driver {
    TabletInfo info{};
    DriverCursorRecord cursorState;
    void init(Library& lib);
};

PenReport report(uint32_t x, uint32_t y, uint32_t pressure);

// The performance counter, in seconds and as raw ticks; the same clock in
// every process of the wineserver.
int64_t ticks();
double seconds(int64_t ticks);
double tickFrequency();
void spinFor(double secondsToWait);
// Sleeps, then spins, until the tick `due`; the ticks then.
int64_t waitUntil(int64_t due);

struct Stats {
    double median = 0, p10 = 0, p90 = 0, p99 = 0, min = 0, max = 0;
    size_t count = 0;
};
Stats statsOf(std::vector<double> samples);
// "12.3 µs [11.9–13.0]": the median and the 10th to 90th percentile.
std::string microseconds(const Stats& s, int digits = 2);
std::string nanoseconds(const Stats& s, int digits = 1);
std::string format(const char* fmt, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));

// The block that the benchmark and its workers share, by name.
constexpr int maxWorkers = 12;
enum : LONG { roleDrain = 0, roleEcho = 1, roleCount = 2, rolePoll = 3, roleSpin = 4 };
struct Control {
    volatile LONG quit;
    volatile LONG driverWindow;
    volatile LONG role[maxWorkers];
    volatile LONG ready[maxWorkers];
    volatile LONG handle[maxWorkers];   // the context each app opened
    volatile LONG window[maxWorkers];
    volatile LONG pollHandle[maxWorkers];
    volatile LONG polling;              // pollers poll while this is 1
    volatile LONG64 polls[maxWorkers];
    // Counting app: packets read, serial gaps, wrong payloads, last serial.
    volatile LONG received, gaps, wrongX, lastSerial, lastX;
    volatile LONG64 maxReadDelay;       // ticks from put to read, worst
    // Lock hand-off waiter.
    volatile LONG waiterGo, waiterStarted, waiterDone;
    volatile LONG64 waiterStart, waiterEnd;
    // Timed putter workers.
    volatile LONG putGo[maxWorkers], putDone[maxWorkers];
    volatile LONG64 putCount[maxWorkers], putTicks[maxWorkers];
    // Memory workers: private bytes gained by loading a DLL.
    volatile LONG64 memory[maxWorkers];
};
Control& control();

// Messages between the driver and the apps, outside the Wintab range.
constexpr UINT msgBareRequest = WM_APP + 2;  // driver -> app: answer at once
constexpr UINT msgReply = WM_APP + 1;        // app -> driver

// A worker: this program started again with a mode and arguments.
class Worker {
public:
    explicit Worker(const std::wstring& arguments);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    bool wait(DWORD ms);
    void kill();

private:
    WT::UniqueHandle process_;
};

// Waits until `flag` is nonzero; false after `ms`.
bool waitFlag(volatile LONG& flag, DWORD ms = 20000);
// Waits for the application worker of slot 0 to open its context, then lets
// it settle; false, with a note naming the benchmark, when it did not.
bool applicationReady(const char* benchmark);

HWND makeWindow(const wchar_t* title, bool messageOnly);
void drainMessages();
// The Wintab layout every app asks for unless told otherwise.
constexpr UINT fullLayout = 0x3FFF;
LOGCONTEXTW appContext(UINT pktData);

// The settings file of the prefix, replaced for a benchmark and put back.
class SettingsOverride {
public:
    explicit SettingsOverride(const std::string& text);
    void restore() { kept_.restore(); }
    static std::wstring path();

private:
    WT::DriverFolderFiles kept_{{L"wintab32.ini"}};
};

// One row of the results table.
struct Row {
    std::string path, library, floor, ratio, spread, goal, verdict;
};
// A row's ratio: the median of the ratios of rounds measured in pairs, the
// library's and the floor's side by side. A stretch in which the machine or
// the process runs slower takes both sides of a pair; the two medians taken
// apart can each land in a different such stretch.
double pairedRatio(const std::vector<double>& library, const std::vector<double>& floor);
// The 10th to 90th percentile of the same ratios: "0.95–1.08×".
std::string ratioSpread(const std::vector<double>& library, const std::vector<double>& floor);
// Progress on standard error; notes are also kept for the results.
void note(const char* fmt, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
const std::vector<std::string>& notes();
// Zeroes the control block between benchmarks (no worker may be running).
void resetControl();
// A smoke run (wtbench --smoke, as the tests start it): the benchmarks whose
// rounds take minutes on a slow machine measure only a few, enough to show
// that they run to their table.
bool& smokeRun();

// The benchmarks; each prints its rows and returns them.
std::vector<Row> benchPut(Library& lib);
std::vector<Row> benchPacketsGet(Library& lib);
std::vector<Row> benchLatency(Library& lib);
std::vector<Row> benchSustained(Library& lib);
std::vector<Row> benchContention(Library& lib);
std::vector<Row> benchLockHandoff(Library& lib);
std::vector<Row> benchLogging(Library& lib);
std::vector<Row> benchMemory(Library& lib);

// Worker modes.
// An application: a window (brought to the foreground if asked) with an open
// context, doing what control().role[index] says until control().quit.
int appWorker(Library& lib, int index, bool foreground, UINT pktData, bool mapped);
int waiterWorker(Library& lib);
int putterWorker(Library& lib, int index);
// Loads the DLL at `path` and notes the private memory that took.
int memoryWorker(int index, const std::wstring& path);

} // namespace bench
