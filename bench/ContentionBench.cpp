// The driver's puts while 3 or 8 applications poll WTPacketsPeek as fast as
// they can:
//   (a) pollers off top: each polls its own context, which is not on top;
//   (b) pollers on top without draining: all poll the context on top, whose
//       application never reads, so every peek copies a full queue;
//   (c) a draining reader on top: the same pollers, while the application on
//       top reads each packet as WT_PACKET arrives.
// The rate and each put's time as fast as the driver can put, then 1000
// reports a second, every one of which the draining reader must get. The
// rate is judged against the same processes busy on the processors without
// calling the library: pollers of any library run there, and on a machine
// where a thread runs slower while more of its processors are busy, that
// alone takes a share of the driver's rate. That share, against the apps
// idle, is reported as the reference; each put's time is held against the
// apps idle.
#include "BenchSupport.h"

#include <mmsystem.h>

#include <memory>

namespace bench {

namespace {

struct Case {
    const char* name;
    bool onTop;     // the pollers poll the context on top
    bool draining;  // its application reads what arrives
};

const Case cases[] = {{"(a) pollers off top", false, true},
                      {"(b) pollers on top without draining", true, false},
                      {"(c) a draining reader on top", true, true}};

// What the apps do in a round: nothing, poll, or keep a processor busy
// without calling the library. The two orders alternate, so that each phase
// follows each of the other two as often: turned by one, a single order would
// always poll straight after the quiet round.
enum Phase { quietPhase, pollPhase, busyPhase };
constexpr Phase phaseOrder[2][3] = {{quietPhase, pollPhase, busyPhase}, {quietPhase, busyPhase, pollPhase}};
// How long the apps run in their new phase before a round is timed. Right
// after the apps wake or stop, the machine is still adjusting to the change
// (spreading them over the processors, waking idle ones), and a round timed
// then measures that, with any library: after 5 ms the polled p99 was three
// times the settled one whatever the apps ran, and the first round after a
// quiet one went at half the rate of the next for a few hundred
// milliseconds. So the apps run longer when they wake than between two busy
// phases.
constexpr DWORD settleMilliseconds = 100;
constexpr DWORD wakeMilliseconds = 500;
// Rounds of each phase in a case: on a machine shared with other work, fewer
// let one slow stretch of the machine decide a median.
int roundsPerPhase() { return smokeRun() ? 2 : 16; }

// The rates and put times of each phase.
struct Samples {
    std::vector<double> rates[3], puts[3];
};

// Puts for a quarter of a second; puts per second, and each put's time.
double putRound(Library& lib, PenReport& r, std::vector<double>& putTimes) {
    const int64_t start = ticks();
    const int64_t end = start + static_cast<int64_t>(0.25 * tickFrequency());
    long count = 0;
    int64_t now = start;
    while (now < end) {
        r.x = static_cast<uint32_t>(count) % 30000;
        lib.driver.put(&r);
        const int64_t after = ticks();
        putTimes.push_back(seconds(after - now));
        now = after;
        ++count;
    }
    return count / seconds(now - start);
}

// 1000 reports a second for two seconds, x counting up from 1; puts that
// found no context, and each put's time.
long pacedPuts(Library& lib, long reports, std::vector<double>& putTimes) {
    PenReport r = report(0, 1000, 500);
    timeBeginPeriod(1);
    const int64_t start = ticks();
    long refused = 0;
    for (long i = 1; i <= reports; ++i) {
        const int64_t now = waitUntil(start + static_cast<int64_t>(i * 0.001 * tickFrequency()));
        r.x = static_cast<uint32_t>(i);
        if (lib.driver.put(&r) == 0) ++refused;
        putTimes.push_back(seconds(ticks() - now));
    }
    timeEndPeriod(1);
    return refused;
}

LONG64 pollCount(const Control& c, int pollers) {
    LONG64 total = 0;
    for (int i = 1; i <= pollers; ++i) total += c.polls[i];
    return total;
}

// Waits until nothing is queued (the draining reader has read it all).
void waitDrained(Library& lib) {
    for (int waited = 0; waited < 2000 && lib.WTPacketsPeek(nullptr, 0, nullptr) > 0; waited += 10) Sleep(10);
}

class ContentionRun {
public:
    ContentionRun(Library& lib, int pollers) : lib_(lib), pollers_(pollers) {}

    bool start() {
        Control& c = control();
        for (int i = 1; i <= pollers_; ++i) {
            c.role[i] = rolePoll;
            apps_.push_back(std::make_unique<Worker>(L"worker-app " + std::to_wstring(i) + L" 0 16383 1"));
            if (!waitFlag(c.ready[i]) || c.ready[i] < 0) return false;
        }
        // The reader last and in front, so that its context is on top; its
        // positions unmapped, so that x carries the running number.
        c.role[0] = roleDrain;
        apps_.push_back(std::make_unique<Worker>(L"worker-app 0 1 16383 0"));
        return waitFlag(c.ready[0]) && c.ready[0] > 0;
    }

    void measure(const Case& k, std::vector<Row>& rows) {
        Control& c = control();
        for (int i = 1; i <= pollers_; ++i) c.pollHandle[i] = k.onTop ? c.handle[0] : 0;
        c.role[0] = k.draining ? roleCount : roleDrain;
        Sleep(100);
        PenReport r = report(1000, 1000, 500);
        std::vector<double> warm;
        putRound(lib_, r, warm);  // raises the reader's context if needed
        Samples s;
        LONG64 peeks = 0;
        double pollSeconds = 0;
        Phase previous = quietPhase;
        for (int round = 0; round < 3 * roundsPerPhase(); ++round) {
            const Phase phase = phaseOrder[round / 3 % 2][round % 3];
            enter(phase, previous);
            previous = phase;
            const LONG64 before = pollCount(c, pollers_);
            const int64_t t0 = ticks();
            s.rates[phase].push_back(putRound(lib_, r, s.puts[phase]));
            if (phase == pollPhase) {
                pollSeconds += seconds(ticks() - t0);
                peeks += pollCount(c, pollers_) - before;
            }
        }
        InterlockedExchange(&c.polling, 0);
        const std::string who = format("%d apps polling `WTPacketsPeek`, %s", pollers_, k.name);
        rateRows(who, s, busyPhase, "≥ 0.8×", rows);
        note("contention, %s: %d rounds of 0.25 s each of quiet, polling and busy apps, each after %lu ms in its "
             "phase (%lu ms after a quiet one); %.0f peeks/s together",
             who.c_str(), roundsPerPhase(), settleMilliseconds, wakeMilliseconds,
             static_cast<double>(peeks) / pollSeconds);
        for (int phase : {quietPhase, busyPhase}) {
            reference_.rates[phase].insert(reference_.rates[phase].end(), s.rates[phase].begin(), s.rates[phase].end());
            reference_.puts[phase].insert(reference_.puts[phase].end(), s.puts[phase].begin(), s.puts[phase].end());
        }
        if (k.draining) paced(who, rows);
        lib_.driver.onTimeout(0);
        Sleep(50);
    }

    // The same apps busy on the processors without calling the library,
    // over the rounds of every case: what the machine itself takes.
    void referenceRows(std::vector<Row>& rows) {
        reference_.rates[pollPhase] = reference_.rates[busyPhase];
        reference_.puts[pollPhase] = reference_.puts[busyPhase];
        rateRows(format("%d apps busy without calling the library (reference)", pollers_), reference_, quietPhase,
                 "(report)", rows);
    }
    void stop() {
        Control& c = control();
        InterlockedExchange(&c.polling, 0);
        c.quit = 1;
        for (auto& app : apps_) app->wait(10000);
        apps_.clear();
    }

private:
    // Sets the apps going in `phase` and lets them run in it before a round.
    void enter(Phase phase, Phase previous) {
        Control& c = control();
        for (int i = 1; i <= pollers_; ++i) c.role[i] = phase == busyPhase ? roleSpin : rolePoll;
        InterlockedExchange(&c.polling, phase == quietPhase ? 0 : 1);
        Sleep(previous == quietPhase && phase != quietPhase ? wakeMilliseconds : settleMilliseconds);
    }

    // The rate of the polled rounds against those of `floor`, and their p99
    // against the quiet rounds'.
    static void rateRows(const std::string& who, const Samples& s, Phase floor, const char* goal,
                         std::vector<Row>& rows) {
        const Stats f = statsOf(s.rates[floor]), b = statsOf(s.rates[pollPhase]), q = statsOf(s.rates[quietPhase]);
        const Stats qp = statsOf(s.puts[quietPhase]), bp = statsOf(s.puts[pollPhase]);
        const bool judged = goal[0] != '(';
        const double ratio = pairedRatio(s.rates[pollPhase], s.rates[floor]);
        rows.push_back({"put rate, " + who, format("%.0f/s [%.0f–%.0f]", b.median, b.p10, b.p90),
                        format("%.0f/s [%.0f–%.0f]", f.median, f.p10, f.p90), format("%.2f×", ratio),
                        ratioSpread(s.rates[pollPhase], s.rates[floor]), goal,
                        judged ? (ratio >= 0.8 ? "met" : "missed") : "—"});
        rows.push_back({"put p99, " + who, format("%.0f µs", bp.p99 * 1e6), format("%.0f µs", qp.p99 * 1e6),
                        format("%.2f×", bp.p99 / qp.p99), "—", judged ? "≤ 1 ms" : "(report)",
                        judged ? (bp.p99 <= 1e-3 ? "met" : "missed") : "—"});
        if (judged)
            note("contention, %s: polled %.2f× of the quiet rate (%.0f/s); slowest put %.2f ms polled, %.2f ms quiet",
                 who.c_str(), pairedRatio(s.rates[pollPhase], s.rates[quietPhase]), q.median, bp.max * 1e3,
                 qp.max * 1e3);
    }

    // The reader counts every packet of a paced run with the pollers going.
    // The same pace with the apps idle first, for the put times.
    void paced(const std::string& who, std::vector<Row>& rows) {
        Control& c = control();
        std::vector<double> quietTimes;
        InterlockedExchange(&c.polling, 0);
        pacedPuts(lib_, 1000, quietTimes);
        waitDrained(lib_);
        c.received = c.gaps = c.wrongX = c.lastX = 0;
        enter(pollPhase, quietPhase);
        constexpr long reports = 2000;
        std::vector<double> putTimes;
        const long refused = pacedPuts(lib_, reports, putTimes);
        for (int waited = 0; waited < 2000 && c.lastX < reports; waited += 10) Sleep(10);
        InterlockedExchange(&c.polling, 0);
        const long lost = reports - c.received;
        const Stats p = statsOf(putTimes), q = statsOf(quietTimes);
        note("contention, %s, 1000 reports/s: %ld refused, reader gaps %ld, out of order %ld; put p99 %.0f µs "
             "polled, %.0f µs quiet; slowest %.2f ms polled, %.2f ms quiet",
             who.c_str(), refused, static_cast<long>(c.gaps), static_cast<long>(c.wrongX), p.p99 * 1e6, q.p99 * 1e6,
             p.max * 1e3, q.max * 1e3);
        const bool met = lost == 0 && c.gaps == 0 && c.wrongX == 0;
        rows.push_back({"lost at 1000 reports/s for 2 s, " + who, format("%ld lost of %ld", lost, reports), "—",
                        "—", "—", "0 lost", met ? "met" : "missed"});
    }

    Library& lib_;
    int pollers_;
    std::vector<std::unique_ptr<Worker>> apps_;
    Samples reference_;
};

} // namespace

std::vector<Row> benchContention(Library& lib) {
    note("contention: the driver's puts with 3 and 8 applications polling WTPacketsPeek, against them idle");
    std::vector<Row> rows;
    Driver driver;
    driver.init(lib);
    for (int pollers : {3, 8}) {
        resetControl();
        ContentionRun run(lib, pollers);
        if (!run.start()) {
            note("contention: an application did not open its context");
            run.stop();
            return rows;
        }
        Sleep(100);
        for (const Case& k : cases) run.measure(k, rows);
        run.referenceRows(rows);
        run.stop();
    }
    return rows;
}

} // namespace bench
