// 1000 reports a second for ten seconds, read by an application as WT_PACKET
// arrives: every report must arrive.
#include "BenchSupport.h"

#include <mmsystem.h>

namespace bench {

std::vector<Row> benchSustained(Library& lib) {
    note("sustained: 1000 reports/s for 10 s");
    resetControl();
    Control& c = control();
    c.role[0] = roleCount;
    Worker app(L"worker-app 0 1 16383 0");
    if (!applicationReady("sustained")) return {};
    Driver driver;
    driver.init(lib);
    // Must be paired with a timeEndPeriod of the same value once the puts are done.
    timeBeginPeriod(1);
    constexpr LONG reports = 10000;
    const double period = 0.001;
    PenReport r = report(0, 1000, 500);
    const int64_t start = ticks();
    double worstLate = 0;
    LONG unplaced = 0;
    for (LONG i = 1; i <= reports; ++i) {
        // Each due time is counted from the start, not from the previous put, so lateness does not
        // add up: report 2500 is due 2.5 s after the start however late 2499 was.
        const int64_t due = start + static_cast<int64_t>(i * period * tickFrequency());
        const int64_t now = waitUntil(due);
        if (seconds(now - due) > worstLate) worstLate = seconds(now - due);
        // The running number countPackets checks: after 6, a 9 adds 9 - 6 - 1 = 2 gaps, and a 6 or
        // lower counts as out of order.
        r.x = static_cast<uint32_t>(i);
        if (lib.driver.put(&r) == 0) ++unplaced;
    }
    const double elapsed = seconds(ticks() - start);
    timeEndPeriod(1);
    // Let the application read the last ones.
    for (int waited = 0; waited < 2000 && c.lastX < reports; waited += 10) Sleep(10);
    const LONG received = c.received, gaps = c.gaps, wrong = c.wrongX;
    const LONG64 worstDelay = c.maxReadDelay;
    lib.driver.onTimeout(0);
    c.quit = 1;
    app.wait(10000);
    // Refused puts count as lost too, since reports includes them.
    const LONG lost = reports - received;
    note("sustained: %ld puts in %.3f s (%.1f/s), latest put %.2f ms behind its time, %ld refused; "
         "app read %ld, gaps %ld, out of order %ld, slowest read %lld ms after storing",
         static_cast<long>(reports), elapsed, reports / elapsed, worstLate * 1e3, static_cast<long>(unplaced),
         static_cast<long>(received), static_cast<long>(gaps), static_cast<long>(wrong),
         static_cast<long long>(worstDelay));
    // The lost count alone is not enough: one report missing and another read twice still give
    // 10000 received, but leave gaps and wrongX above 0.
    return {{"sustained 1000 reports/s for 10 s", format("%ld lost of %ld", static_cast<long>(lost), static_cast<long>(reports)),
             "—", "—", "—", "0 lost", lost == 0 && gaps == 0 && wrong == 0 ? "met" : "missed"}};
}

} // namespace bench
