// How long a process waiting for the ring lock takes to get it once another
// process lets go, by how long it had to wait.
#include "BenchSupport.h"

#include "frame/UniqueHandle.h"
#include "shared/LoopArray.h"
#include "shared/RegionNames.h"

namespace bench {

std::vector<Row> benchLockHandoff(Library&) {
    note("lock hand-off: ring lock released by this process, taken by a waiting one");
    std::vector<Row> rows;
    WT::UniqueHandle mapping(OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, ringRegionName));
    WT::UniqueMapView view(mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0) : nullptr);
    if (!view) {
        note("lock hand-off: cannot map the ring");
        return rows;
    }
    // The library's lock word: 0 when free, else the holder's process id.
    auto* lockWord = reinterpret_cast<volatile LONG*>(static_cast<unsigned char*>(view.get()) + offsetof(RingRegion, ringLock));
    const LONG me = static_cast<LONG>(GetCurrentProcessId());
    resetControl();
    Control& c = control();
    Worker waiter(L"worker-waiter");
    if (!waitFlag(c.ready[0])) {
        note("lock hand-off: the waiter did not start");
        return rows;
    }
    LONG seq = 0;
    const struct {
        double hold;
        int rounds;
        const char* name;
    } holds[] = {{2e-6, 300, "2 µs"}, {50e-6, 300, "50 µs"}, {500e-6, 200, "0.5 ms"}, {5e-3, 60, "5 ms"}, {20e-3, 30, "20 ms"}};
    for (const auto& h : holds) {
        std::vector<double> handoff;
        for (int i = 0; i < h.rounds; ++i) {
            while (InterlockedCompareExchange(lockWord, me, 0) != 0) YieldProcessor();
            ++seq;
            InterlockedExchange(&c.waiterGo, seq);
            while (c.waiterStarted != seq) YieldProcessor();
            spinFor(h.hold);
            const int64_t released = ticks();
            InterlockedExchange(lockWord, 0);
            while (c.waiterDone != seq) YieldProcessor();
            handoff.push_back(seconds(c.waiterEnd - released));
        }
        Stats s = statsOf(handoff);
        rows.push_back({format("lock hand-off after a %s wait (p50, p99)", h.name),
                        format("%.1f µs, %.1f µs", s.median * 1e6, s.p99 * 1e6), "—", "—", "—", "(report)", "—"});
    }
    c.quit = 1;
    waiter.wait(10000);
    note("lock hand-off: from the holder's release to the waiter's return from WTPacketsPeek(0, 0, NULL), "
         "which takes only the ring lock");
    return rows;
}

} // namespace bench
