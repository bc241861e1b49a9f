// The driver's put rate while three applications poll WTPacketsPeek as fast
// as they can, against the rate with the same applications idle.
#include "BenchSupport.h"

#include <memory>

namespace bench {

namespace {

// Puts for a quarter of a second; puts per second.
double putRound(Library& lib, PenReport& r) {
    const int64_t start = ticks();
    const int64_t end = start + static_cast<int64_t>(0.25 * tickFrequency());
    long count = 0;
    int64_t now = start;
    while (now < end) {
        for (int i = 0; i < 16; ++i) {
            r.x = static_cast<uint32_t>(count + i) % 30000;
            lib.qx_wintab_Put(&r);
        }
        count += 16;
        now = ticks();
    }
    return count / seconds(now - start);
}

} // namespace

std::vector<Row> benchContention(Library& lib) {
    note("contention: put rate with three applications polling WTPacketsPeek");
    std::vector<Row> rows;
    Driver driver;
    driver.init(lib);
    // Each app polling its own context (one of them on top), then all three
    // polling the context on top, which copies packets under the ring lock.
    const char* variants[] = {"each its own context", "all the context on top"};
    for (int variant = 0; variant < 2; ++variant) {
        resetControl();
        Control& c = control();
        std::unique_ptr<Worker> apps[3];
        bool ready = true;
        for (int i : {1, 2, 0}) {  // the foreground one last, so it is on top
            c.role[i] = rolePoll;
            apps[i] = std::make_unique<Worker>(L"worker-app " + std::to_wstring(i) + (i == 0 ? L" 1" : L" 0") +
                                               L" 16383 1");
            ready = ready && waitFlag(c.ready[i]) && c.ready[i] > 0;
        }
        if (!ready) {
            note("contention: an application did not open its context");
            c.quit = 1;
            return rows;
        }
        if (variant == 1)
            for (int i = 0; i < 3; ++i) c.pollHandle[i] = c.handle[0];
        Sleep(100);
        PenReport r = report(1000, 1000, 500);
        putRound(lib, r);  // warm-up; raises the foreground context if needed
        std::vector<double> quiet, busy;
        LONG64 pollsBefore = 0, pollsAfter = 0;
        double busySeconds = 0;
        for (int round = 0; round < 24; ++round) {
            const bool polling = round % 2 == 1;
            InterlockedExchange(&c.polling, polling ? 1 : 0);
            Sleep(5);  // let the pollers get going or settle
            if (polling) pollsBefore += c.polls[0] + c.polls[1] + c.polls[2];
            const int64_t t0 = ticks();
            const double rate = putRound(lib, r);
            if (polling) {
                busySeconds += seconds(ticks() - t0);
                pollsAfter += c.polls[0] + c.polls[1] + c.polls[2];
            }
            (polling ? busy : quiet).push_back(rate);
        }
        InterlockedExchange(&c.polling, 0);
        lib.qx_wintab_OnTimeout(0);
        c.quit = 1;
        for (auto& app : apps) app->wait(10000);
        Stats q = statsOf(quiet), b = statsOf(busy);
        const double ratio = b.median / q.median;
        note("contention (%s): 12 rounds of 0.25 s each way; the three pollers made %.0f peeks/s together",
             variants[variant], (pollsAfter - pollsBefore) / busySeconds);
        rows.push_back({format("put rate, 3 apps polling `WTPacketsPeek` (%s)", variants[variant]),
                        format("%.0f/s [%.0f–%.0f]", b.median, b.p10, b.p90),
                        format("%.0f/s [%.0f–%.0f]", q.median, q.p10, q.p90), format("%.2f×", ratio),
                        variant == 0 ? "≥ 0.8×" : "(report)",
                        variant == 0 ? (ratio >= 0.8 ? "met" : "missed") : "—"});
    }
    return rows;
}

} // namespace bench
