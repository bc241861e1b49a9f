/*
 * Plays a tablet driver in one helper process and a painting program in another, then compares the
 * window messages and packets that arrive. Driver exchanges one command for one answer; App
 * gathers what its process prints up to a sync marker. Reports go to the context of the foreground
 * window, so the order in which windows are opened or raised decides who receives them. The last
 * test calls the exported functions in this process instead, and its cases build on each other's
 * state.
 */
#include "frame/Globals.h"
#include "support/Helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern "C" {
BOOL WINAPI qx_wintab_Init(const TabletInfo*, const void*);
void WINAPI qx_wintab_Uninit();
void WINAPI qx_wintab_SetTabletInfo(const TabletInfo*);
// The tests expect 2 for a report that reaches a plain context, 1 for a system context, and 0 when
// the foreground window has no context. Failures give 0 too, with the reason in GetLastError.
int WINAPI qx_wintab_Put(const PenReport*);
}

using namespace WT;

namespace {

using Lines = std::vector<std::string>;

// An application process with an open context on its foreground window.
struct App {
    std::unique_ptr<ChildProcess> process;
    // Stays 0 when no "opened" line with a number arrives.
    unsigned handle = 0;

    // Puts the mode word in front of the caller's arguments: {"Paint", "8"} starts the helper with
    // "app Paint 8".
    explicit App(std::vector<std::wstring> args) : process(startHelper([&] {
        args.insert(args.begin(), L"app");
        return args;
    }())) {
        std::string opened = process->waitFor("opened");
        std::sscanf(opened.c_str(), "opened %u", &handle);
        // Drops the messages that opening the context caused, so a test sees what its own steps
        // bring.
        settle();
    }

    // Messages received since the last call, in order, up to a sync marker.
    Lines settle() {
        // Shared by all App objects, so each sync line has its own number and a late answer to an
        // earlier one cannot end a later call.
        static int marker = 0;
        std::string sync = "sync " + std::to_string(++marker);
        process->writeLine(sync);
        Lines lines;
        for (;;) {
            std::string line = process->readLine();
            // An empty line means nothing more came from the process; the lines so far are
            // returned and the caller's comparison fails instead of the loop hanging.
            if (line.empty() || line == sync) return lines;
            lines.push_back(line);
        }
    }

    // Unlike settle, keeps the closing line, which it knows by its start: "got" matches "got 2".
    // Messages not yet read would come first in the result, so tests settle before they index into
    // it.
    Lines ask(const std::string& command, const std::string& until) {
        process->writeLine(command);
        Lines lines;
        for (;;) {
            std::string line = process->readLine();
            if (line.empty()) return lines;
            lines.push_back(line);
            if (line.rfind(until, 0) == 0) return lines;
        }
    }

    std::string msg(const char* name, unsigned long wParam, long lParam) const {
        return std::string("msg ") + name + " " + std::to_string(wParam) + " " + std::to_string(lParam);
    }
};

struct Driver {
    std::unique_ptr<ChildProcess> process = startHelper({L"driver"});
    // Waits for the set-up answer, so no report can be sent before the driver interface is ready.
    Driver() { EXPECT_EQ(process->waitFor("init"), "init 1"); }
    // Reads the answer before returning, which keeps driver and test in step: a settle after it
    // comes after the report was handled.
    std::string send(const std::string& command) {
        process->writeLine(command);
        return process->readLine();
    }
};

} // namespace

TEST(Producer, FirstReportOpensProximityWithItsMessagesInOrder) {
    struct Case {
        const char* what;
        std::vector<std::wstring> app;
        const char* putResult;
        bool overlap;
        bool cursor;
    } cases[] = {
        {"plain context", {L"Paint", L"0"}, "put 2", true, false},
        {"cursor messages", {L"Paint", L"8"}, "put 2", true, true},
        {"system context", {L"Paint", L"1"}, "put 1", true, false},
        {"Photoshop", {L"Paint", L"0", L"Photoshop"}, "put 2", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        App app(c.app);
        ASSERT_NE(app.handle, 0u);
        Driver driver;
        EXPECT_EQ(driver.send("put 100 200 300"), c.putResult);
        EXPECT_EQ(driver.send("put 110 210 310"), c.putResult);
        // Two reports open proximity once. A plain context therefore gets four messages:
        // CTXOVERLAP, PROXIMITY, PACKET 1 and PACKET 2.
        Lines expected;
        if (c.overlap) expected.push_back(app.msg("CTXOVERLAP", app.handle, 4));
        expected.push_back(app.msg("PROXIMITY", app.handle, 1));
        // CSRCHANGE and PACKET carry the packet serial first and the handle second; the two
        // messages above carry the handle first.
        if (c.cursor) expected.push_back(app.msg("CSRCHANGE", 1, app.handle));
        expected.push_back(app.msg("PACKET", 1, app.handle));
        expected.push_back(app.msg("PACKET", 2, app.handle));
        EXPECT_EQ(app.settle(), expected);
        // Asks for more packets than are queued: two packet lines and the closing "got 2" make
        // three.
        Lines packets = app.ask("get 10", "got");
        ASSERT_EQ(packets.size(), 3u);
        EXPECT_EQ(packets[0].rfind("packet serial=1 ctx=" + std::to_string(app.handle), 0), 0u) << packets[0];
        EXPECT_NE(packets[0].find("x=100 y=200 np=300 tp=300"), std::string::npos) << packets[0];
        EXPECT_NE(packets[1].find("x=110 y=210 np=310"), std::string::npos) << packets[1];
        EXPECT_EQ(packets[2], "got 2");
    }
}

TEST(Producer, TimeOutStoresAZeroPressurePacketAndLeaves) {
    App app({L"Paint"});
    Driver driver;
    EXPECT_EQ(driver.send("timeout"), "timeout");
    EXPECT_EQ(app.settle(), Lines{}); // out of proximity: nothing
    driver.send("put 500 600 700");
    driver.send("timeout");
    Lines lines = app.settle();
    // The report brings CTXOVERLAP, PROXIMITY and PACKET 1, at 0 to 2; the time-out adds the two
    // checked below.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], app.msg("PACKET", 2, app.handle));
    EXPECT_EQ(lines[4], app.msg("PROXIMITY", app.handle, 0));
    // The time-out packet repeats the last position, 500 and 600, but its pressure falls from 700
    // to 0.
    EXPECT_NE(app.ask("packet 2", "packet-result")[0].find("x=500 y=600 np=0 tp=0"), std::string::npos);
    // The first copy-out to the context announces its cursor.
    EXPECT_EQ(app.settle(), Lines{app.msg("CSRCHANGE", 2, app.handle)});
    // The next report opens a new proximity period.
    driver.send("put 1 1 1");
    Lines again = app.settle();
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0], app.msg("CTXOVERLAP", app.handle, 4));
}

TEST(Producer, ForegroundWithoutContextTellsTheLastContextThePenLeft) {
    App app({L"Paint"});
    Driver driver;
    driver.send("put 1 1 1");
    app.settle();
    auto plain = startHelper({L"window"});
    ASSERT_EQ(plain->waitFor("window").back(), '1');
    EXPECT_EQ(driver.send("put 2 2 2"), "put 0");
    EXPECT_EQ(driver.send("put 3 3 3"), "put 0");
    // Each of the two reports tells the context that the pen left; the message is not held back
    // the second time.
    Lines expected{app.msg("PROXIMITY", app.handle, 0), app.msg("PROXIMITY", app.handle, 0)};
    EXPECT_EQ(app.settle(), expected);
    // Just the first report was stored; the two that found no context left no packet behind.
    EXPECT_EQ(app.ask("get 10", "got").back(), "got 1");
}

TEST(Producer, SwitchingForegroundMovesDeliveryAndEmptiesTheRing) {
    App first({L"First"});
    App second({L"Second"});
    // Opening the second window may have sent messages to the first, so they are cleared before
    // the reports begin.
    first.settle();
    Driver driver;
    driver.send("put 10 10 10");
    second.settle();
    EXPECT_EQ(first.ask("foreground", "foreground"), Lines{"foreground 1"});
    EXPECT_EQ(driver.send("put 20 20 20"), "put 2");
    // Raising the first context told the second the pen left; the ring was
    // emptied, so the first context's packet is serial 1.
    Lines toSecond = second.settle();
    ASSERT_GE(toSecond.size(), 2u);
    EXPECT_EQ(toSecond[0], second.msg("PROXIMITY", second.handle, 0));
    Lines toFirst = first.settle();
    ASSERT_FALSE(toFirst.empty());
    EXPECT_EQ(toFirst.back(), first.msg("PACKET", 1, first.handle));
    Lines packets = first.ask("get 10", "got");
    EXPECT_EQ(packets.back(), "got 1");
    EXPECT_NE(packets[0].find("x=20 y=20"), std::string::npos);
    // The second context never read its packet from the first report, and switching the foreground
    // discarded it.
    EXPECT_EQ(second.ask("get 10", "got").back(), "got 0");
}

TEST(DriverInterface, BadInputFailsClearly) {
    TabletInfo info{};
    unsigned char cursorState[64] = {};
    PenReport report{};
    // The order of the cases matters: "put before init" needs the two failed inits to leave the
    // library unready, and the last cases need the successful one. A null report is refused for
    // its argument even while the library is not ready.
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
        DWORD error;
    } cases[] = {
        {"init without tablet", [&] { return qx_wintab_Init(nullptr, cursorState); }, 0, ERROR_INVALID_PARAMETER},
        {"init without cursor state", [&] { return qx_wintab_Init(&info, nullptr); }, 0, ERROR_INVALID_PARAMETER},
        {"put before init", [&] { return qx_wintab_Put(&report); }, 0, ERROR_NOT_READY},
        {"put of null", [&] { return qx_wintab_Put(nullptr); }, 0, ERROR_INVALID_PARAMETER},
        {"set null tablet", [&] { qx_wintab_SetTabletInfo(nullptr); return 0; }, 0, ERROR_INVALID_PARAMETER},
        {"init of a zero-sized tablet", [&] { return qx_wintab_Init(&info, cursorState); }, 1, 0},
        {"put on a zero-sized tablet", [&] { return qx_wintab_Put(&report); }, 0, 0},
        {"put after uninit", [&] { qx_wintab_Uninit(); return qx_wintab_Put(&report); }, 0, ERROR_NOT_READY},
    };
    info.maxX = 5;
    std::memset(&info, 0, sizeof info);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what an earlier case left, since a successful call need not reset the error and 0
        // is expected of it. For the null tablet, the error is the real check.
        SetLastError(0);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(ctxManager.tabletInfo()->deviceId, 0u);
}
