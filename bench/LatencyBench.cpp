// A put in the driver process until the packet is read in the application
// process, against a bare PostMessageW round trip between the same two with
// a put's own calls in front, and against the round trip alone.
#include "BenchSupport.h"

namespace bench {

namespace {

// Waits for the application's answer; its lParam.
LPARAM waitReply() {
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (m.message == msgReply) return m.lParam;
        DispatchMessageW(&m);
    }
    return -1;
}

// The rows: the library against the round trip with a put's bare calls in
// front, which no put can do without (it has to ask for the foreground
// window, and on a machine with slow window-server requests that one request
// is a good part of the round trip), and against the round trip alone.
std::vector<Row> latencyRows(const std::vector<double>& libraryTimes, const std::vector<double>& floorTimes,
                             const std::vector<double>& callsTimes) {
    Stats l = statsOf(libraryTimes), f = statsOf(floorTimes), k = statsOf(callsTimes);
    const double r50 = pairedRatio(libraryTimes, callsTimes), r99 = l.p99 / k.p99;
    return {{"put → read in the app, p50", format("%.1f µs", l.median * 1e6), format("%.1f µs", k.median * 1e6),
             format("%.2f×", r50), ratioSpread(libraryTimes, callsTimes), "≤ 1.2×", r50 <= 1.2 ? "met" : "missed"},
            {"put → read in the app, p99", format("%.1f µs", l.p99 * 1e6), format("%.1f µs", k.p99 * 1e6),
             format("%.2f×", r99), "—", "(report)", "—"},
            {"put → read in the app, against the bare round trip alone (p50, p99)",
             format("%.1f µs, %.1f µs", l.median * 1e6, l.p99 * 1e6),
             format("%.1f µs, %.1f µs", f.median * 1e6, f.p99 * 1e6), format("%.2f×", pairedRatio(libraryTimes, floorTimes)),
             ratioSpread(libraryTimes, floorTimes), "(report)", "—"}};
}

} // namespace

std::vector<Row> benchLatency(Library& lib) {
    note("latency: put -> read in the application, against a PostMessageW round trip with a put's calls in front");
    resetControl();
    Control& c = control();
    HWND driverWindow = makeWindow(L"bench driver", true);
    c.driverWindow = static_cast<LONG>(reinterpret_cast<intptr_t>(driverWindow));
    c.role[0] = roleEcho;
    Worker app(L"worker-app 0 1 16383 0");
    if (!applicationReady("latency")) return {};
    HWND appWindow = reinterpret_cast<HWND>(static_cast<intptr_t>(c.window[0]));
    Driver driver;
    driver.init(lib);
    PenReport r = report(1000, 1000, 500);

    std::vector<double> libraryTimes, floorTimes, callsTimes;
    int failedReads = 0;
    auto runLibrary = [&](uint32_t i) {
        r.x = 1000 + i % 20000;
        const int64_t t0 = ticks();
        lib.driver.put(&r);
        const LPARAM x = waitReply();
        libraryTimes.push_back(seconds(ticks() - t0));
        if (x != static_cast<LPARAM>(r.x)) ++failedReads;
    };
    auto runFloor = [&](uint32_t i) {
        const int64_t t0 = ticks();
        PostMessageW(appWindow, msgBareRequest, i, 0);
        waitReply();
        floorTimes.push_back(seconds(ticks() - t0));
    };
    // The round trip with a steady-state put's own system calls in front of
    // it, made bare: the foreground window, then the message to it.
    auto runCalls = [&](uint32_t i) {
        const int64_t t0 = ticks();
        HWND w = GetForegroundWindow();
        PostMessageW(w, msgBareRequest, i, 0);
        waitReply();
        callsTimes.push_back(seconds(ticks() - t0));
    };
    for (uint32_t i = 0; i < 300; ++i) runLibrary(i);  // warm-up; the first opens proximity
    libraryTimes.clear();
    failedReads = 0;
    constexpr uint32_t rounds = 3000;
    for (uint32_t i = 0; i < rounds; ++i) {
        switch (i % 3) {
        case 0: runLibrary(i); runFloor(i); runCalls(i); break;
        case 1: runFloor(i); runCalls(i); runLibrary(i); break;
        default: runCalls(i); runLibrary(i); runFloor(i); break;
        }
    }
    lib.driver.onTimeout(0);
    c.quit = 1;
    app.wait(10000);
    DestroyWindow(driverWindow);
    if (failedReads) note("latency: %d reads did not return the packet just put", failedReads);

    note("latency: %u rounds each, interleaved; the floor is the round trip with a steady-state put's bare calls "
         "(GetForegroundWindow + PostMessageW) in front, the last row's the round trip alone",
         rounds);
    return latencyRows(libraryTimes, floorTimes, callsTimes);
}
} // namespace bench
