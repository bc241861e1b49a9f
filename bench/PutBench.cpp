// qx_wintab_Put against the system calls a steady-state put makes, made bare:
// the foreground window and one PostMessageW. The class name is asked for
// only when a proximity period opens, and the owner process only for a
// window that has no context of its own.
#include "BenchSupport.h"

namespace bench {

std::vector<Row> benchPut(Library& lib) {
    note("put: qx_wintab_Put against the system calls of a steady-state put, made bare");
    resetControl();
    Control& c = control();
    c.role[0] = roleDrain;
    Worker app(L"worker-app 0 1 16383 1");
    if (!applicationReady("put")) return {};
    const HCTX handle = reinterpret_cast<HCTX>(static_cast<intptr_t>(c.handle[0]));
    Driver driver;
    driver.init(lib);
    PenReport r = report(1000, 1000, 500);
    int result = 0;
    for (int i = 0; i < 2000; ++i) result = lib.driver.put(&r);
    if (result == 0) note("put: no context was found for the foreground window");

    constexpr int batch = 250, reps = 41;
    std::vector<double> libraryTimes, floorTimes;
    auto runLibrary = [&] {
        const int64_t t0 = ticks();
        for (int i = 0; i < batch; ++i) {
            r.x = static_cast<uint32_t>(i * 100);
            lib.driver.put(&r);
        }
        libraryTimes.push_back(seconds(ticks() - t0) / batch);
    };
    auto runFloor = [&] {
        const int64_t t0 = ticks();
        for (int i = 0; i < batch; ++i) {
            HWND w = GetForegroundWindow();
            PostMessageW(w, WT_DEFBASE + WT_PACKET_OFFSET, static_cast<WPARAM>(i),
                         static_cast<LPARAM>(reinterpret_cast<intptr_t>(handle)));
        }
        floorTimes.push_back(seconds(ticks() - t0) / batch);
    };
    for (int rep = 0; rep < reps; ++rep) {
        if (rep % 2) {
            runLibrary();
            runFloor();
        } else {
            runFloor();
            runLibrary();
        }
    }
    lib.driver.onTimeout(0);
    c.quit = 1;
    app.wait(10000);

    Stats l = statsOf(libraryTimes), f = statsOf(floorTimes);
    const double ratio = pairedRatio(libraryTimes, floorTimes);
    note("put: %d x %d calls each, interleaved; the floor is GetForegroundWindow + PostMessageW", reps, batch);
    return {{"`qx_wintab_Put`, pass-through, log off, context on top", microseconds(l), microseconds(f),
             format("%.2f×", ratio), ratioSpread(libraryTimes, floorTimes), "≤ 1.05×",
             ratio <= 1.05 ? "met" : "missed"}};
}

} // namespace bench
