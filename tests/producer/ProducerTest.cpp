#include "contexts/CtxManager.h"
#include "frame/UniqueHandle.h"
#include "frame/Wintab.h"
#include "info/InfoTables.h"
#include "shared/PenReport.h"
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
int WINAPI qx_wintab_Put(const PenReport*);
}

using namespace WT;

namespace {

using Lines = std::vector<std::string>;

// An application process with an open context on its foreground window.
struct App {
    std::unique_ptr<ChildProcess> process;
    unsigned handle = 0;

    explicit App(std::vector<std::wstring> args) : process(startHelper([&] {
        args.insert(args.begin(), L"app");
        return args;
    }())) {
        std::string opened = process->waitFor("opened");
        std::sscanf(opened.c_str(), "opened %u", &handle);
        settle();
    }

    // Messages received since the last call, in order, up to a sync marker.
    Lines settle() {
        static int marker = 0;
        std::string sync = "sync " + std::to_string(++marker);
        process->writeLine(sync);
        Lines lines;
        for (;;) {
            std::string line = process->readLine();
            if (line.empty() || line == sync) return lines;
            lines.push_back(line);
        }
    }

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

TabletInfo tablet(uint32_t maxX, uint32_t maxY, uint16_t maxPressure, uint16_t rate) {
    TabletInfo info{};
    info.deviceId = 1;
    info.maxX = maxX;
    info.maxY = maxY;
    info.maxPressure = maxPressure;
    info.reportRate = rate;
    return info;
}

// A tablet described as by a driver that ran before: a driver started now
// hands over no first description, which would tell every open context's
// window to read the device again.
void describedBefore() {
    if (!describesTablet(ctxManager.tabletInfo())) *ctxManager.tabletInfo() = tablet(10000, 10000, 8191, 200);
}

enum class Description { described, first };

struct Driver {
    std::unique_ptr<ChildProcess> process;
    explicit Driver(Description description = Description::described) {
        if (description == Description::described) describedBefore();
        process = startHelper({L"driver"});
        EXPECT_EQ(process->waitFor("init"), "init 1");
    }
    std::string send(const std::string& command) {
        process->writeLine(command);
        return process->readLine();
    }
};

// The driver interface of the built DLL, loaded into this process, which
// then acts as the driver process.
struct BuiltDriver {
    UniqueModule dll{LoadLibraryW(besideTestProgram(L"wintab32.dll").c_str())};
    template <class F>
    F get(const char* name) const {
        return reinterpret_cast<F>(reinterpret_cast<void*>(dll ? GetProcAddress(dll.get(), name) : nullptr));
    }
    BOOL(WINAPI* init)(const TabletInfo*, const void*) = get<decltype(init)>("qx_wintab_Init");
    void(WINAPI* uninit)() = get<decltype(uninit)>("qx_wintab_Uninit");
    void(WINAPI* setTabletInfo)(const TabletInfo*) = get<decltype(setTabletInfo)>("qx_wintab_SetTabletInfo");
    void(WINAPI* setDebugOut)(DWORD) = get<decltype(setDebugOut)>("qx_wintab_SetDebugOut");
    BOOL(WINAPI* isControlCursor)() = get<decltype(isControlCursor)>("qx_wintab_IsControlCursor");
    int(WINAPI* put)(const PenReport*) = get<decltype(put)>("qx_wintab_Put");
    UINT(WINAPI* info)(UINT, UINT, LPVOID) = get<decltype(info)>("WTInfoW");
    unsigned char cursorState[64] = {};

    BuiltDriver() {
        describedBefore();
        setCursor(1);
    }
    BuiltDriver(const BuiltDriver&) = delete;
    BuiltDriver& operator=(const BuiltDriver&) = delete;
    bool loaded() const { return init && uninit && setTabletInfo && setDebugOut && isControlCursor && put && info; }
    void setCursor(uint32_t number) { std::memcpy(cursorState + 52, &number, sizeof number); }
    // The driver's own tables: lcPktRate, lcInExtX, lcInExtY, the device's
    // rate, and the X, Y, normal and tangential pressure maxima.
    std::vector<uint32_t> tabletEntries() const {
        std::vector<uint32_t> entries;
        for (UINT index : {7u, 16u, 17u}) {
            uint32_t value = 0;
            info(WTI_DEFCONTEXT, index, &value);
            entries.push_back(value);
        }
        uint32_t rate = 0;
        info(WTI_DEVICES, DVC_PKTRATE, &rate);
        entries.push_back(rate);
        for (UINT index : {DVC_X, DVC_Y, DVC_NPRESSURE, DVC_TPRESSURE}) {
            AXIS axis{};
            info(WTI_DEVICES, index, &axis);
            entries.push_back(static_cast<uint32_t>(axis.axMax));
        }
        return entries;
    }
};

PenReport report(uint32_t x, uint32_t y, uint32_t pressure, uint8_t buttons) {
    PenReport r{};
    r.x = x;
    r.y = y;
    r.pressure = pressure;
    r.buttons = buttons;
    return r;
}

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
        Lines expected;
        if (c.overlap) expected.push_back(app.msg("CTXOVERLAP", app.handle, 4));
        expected.push_back(app.msg("PROXIMITY", app.handle, 1));
        if (c.cursor) expected.push_back(app.msg("CSRCHANGE", 1, app.handle));
        expected.push_back(app.msg("PACKET", 1, app.handle));
        expected.push_back(app.msg("PACKET", 2, app.handle));
        EXPECT_EQ(app.settle(), expected);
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
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], app.msg("PACKET", 2, app.handle));
    EXPECT_EQ(lines[4], app.msg("PROXIMITY", app.handle, 0));
    // The pen has left: no pressure and no button down.
    EXPECT_NE(app.ask("packet 2", "packet-result")[0].find("buttons=0 x=500 y=600 np=0 tp=0"), std::string::npos);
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
    Lines expected{app.msg("PROXIMITY", app.handle, 0), app.msg("PROXIMITY", app.handle, 0)};
    EXPECT_EQ(app.settle(), expected);
    EXPECT_EQ(app.ask("get 10", "got").back(), "got 1");
}

TEST(Producer, SwitchingForegroundMovesDeliveryAndEmptiesTheRing) {
    App first({L"First"});
    App second({L"Second"});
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
    EXPECT_EQ(second.ask("get 10", "got").back(), "got 0");
}

// A report that changes several buttons at once is stored as one packet per
// changed button, in button-number order, each at the report's place and
// pressure with the mask as it stands after that button; the time-out lets
// each button go the same way. Serials run on, one packet message each. The
// application throwing its queue away changes none of this.
TEST(Producer, AReportChangingSeveralButtonsIsStoredAsOnePacketPerButton) {
    const struct Case {
        const char* what;
        uint32_t cursorBefore, before, cursorAfter;
        int after; // -1: the time-out
        std::vector<uint32_t> masks;
        bool thrownAway = false; // the queue, before the report
    } cases[] = {
        {"tip and lower barrel together", 1, 0, 1, 3, {1, 3}},
        {"both let go together", 1, 3, 1, 0, {2, 0}},
        {"three buttons together", 1, 0, 1, 7, {1, 3, 7}},
        {"tip up as the barrel goes down", 1, 1, 1, 2, {0, 2}},
        {"a cursor change: eraser down, barrel up", 1, 2, 2, 1, {3, 1}},
        {"one button", 1, 1, 1, 5, {5}},
        {"no change", 1, 3, 1, 3, {3}},
        {"the time-out with two buttons down", 1, 6, 1, -1, {4, 0}},
        {"the time-out with none down", 1, 0, 1, -1, {0}},
        {"both let go, the queue thrown away before", 1, 3, 1, 0, {2, 0}, true},
        {"the buttons kept, the queue thrown away before", 1, 3, 1, 3, {3}, true},
        {"the time-out with two buttons down, the queue thrown away before", 1, 5, 1, -1, {4, 0}, true},
    };
    App app({L"Paint"});
    Driver driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver.send("cursor " + std::to_string(c.cursorBefore));
        EXPECT_EQ(driver.send("put 100 200 300 0 0 " + std::to_string(c.before)), "put 2");
        app.settle();
        if (c.thrownAway)
            EXPECT_EQ(app.ask("throw-away", "thrown-away"), Lines{"thrown-away 0"});
        else
            app.ask("get 50", "got");
        driver.send("cursor " + std::to_string(c.cursorAfter));
        const bool timeout = c.after < 0;
        if (timeout)
            EXPECT_EQ(driver.send("timeout"), "timeout");
        else
            EXPECT_EQ(driver.send("put 500 600 700 0 0 " + std::to_string(c.after)), "put 2");
        Lines messages;
        for (const std::string& line : app.settle())
            if (line.rfind("msg PACKET", 0) == 0) messages.push_back(line);
        const Lines packets = app.ask("get 50", "got");
        EXPECT_EQ(packets.back(), "got " + std::to_string(c.masks.size()));
        if (packets.size() != c.masks.size() + 1) continue;
        unsigned first = 0;
        std::sscanf(packets[0].c_str(), "packet serial=%u", &first);
        Lines expectedMessages, expectedPackets;
        for (size_t i = 0; i < c.masks.size(); ++i) {
            const std::string serial = std::to_string(first + i);
            expectedMessages.push_back(app.msg("PACKET", first + static_cast<unsigned long>(i), app.handle));
            char line[160];
            std::snprintf(line, sizeof line, "packet serial=%s ctx=%u cursor=%u buttons=%u x=%d y=%d np=%d tp=%d",
                          serial.c_str(), app.handle, c.cursorAfter, c.masks[i], timeout ? 100 : 500,
                          timeout ? 200 : 600, timeout ? 0 : 700, timeout ? 0 : 700);
            expectedPackets.push_back(line);
        }
        EXPECT_EQ(messages, expectedMessages);
        for (size_t i = 0; i < c.masks.size(); ++i)
            EXPECT_EQ(packets[i].substr(0, expectedPackets[i].size()), expectedPackets[i]);
    }
}

// A program started before the driver answers from the region as it is
// until a tablet is described, then keeps that description; the first
// description tells every open context's window to read the device again.
TEST(Producer, ProgramsStartedBeforeTheDriverLearnTheFirstDescribedTablet) {
    std::memset(ctxManager.tabletInfo(), 0, sizeof(TabletInfo));
    App first({L"First"});
    App second({L"Second"});
    first.settle(); // the second's open moved the first down
    EXPECT_EQ(first.ask("info", "info"), Lines{"info 0 0 0 0"});
    ctxManager.tabletInfo()->maxX = 5000; // a description without a tablet yet
    EXPECT_EQ(first.ask("info", "info"), Lines{"info 5000 0 0 0"});

    Driver driver(Description::first); // 10000 x 10000, pressure 8191, 200 reports a second
    const std::string infoChange = "msg INFOCHANGE 0 " + std::to_string(WTI_DEVICES);
    EXPECT_EQ(first.settle(), Lines{infoChange});
    EXPECT_EQ(second.settle(), Lines{infoChange});
    EXPECT_EQ(first.ask("info", "info"), Lines{"info 10000 10000 8191 200"});

    // A later description is no first one; the program keeps what it has.
    EXPECT_EQ(driver.send("tablet 20000 12000 2047 133"), "tablet");
    EXPECT_EQ(first.settle(), Lines{});
    EXPECT_EQ(second.settle(), Lines{});
    EXPECT_EQ(first.ask("info", "info"), Lines{"info 10000 10000 8191 200"});
    EXPECT_EQ(second.ask("info", "info"), Lines{"info 20000 12000 2047 133"});
}

TEST(DriverInterface, BadInputFailsClearly) {
    TabletInfo info{};
    unsigned char cursorState[64] = {};
    PenReport report{};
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
        // Not refused: it looks for a context, and the foreground has none.
        {"put after uninit", [&] { qx_wintab_Uninit(); return qx_wintab_Put(&report); }, 0, 0},
    };
    info.maxX = 5;
    std::memset(&info, 0, sizeof info);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(ctxManager.tabletInfo()->deviceId, 0u);
}

// Through the built DLL: Put's result and IsControlCursor follow the options
// of the foreground window's context.
TEST(DriverExports, PutAndIsControlCursorFollowTheForegroundContext) {
    struct Case {
        const char* what;
        const wchar_t* options; // nullptr: a window without a context in front
        int put;
        BOOL control;
    } cases[] = {
        {"digitizing context", L"0", 2, TRUE},
        {"system context", L"1", 1, FALSE},
        {"pen context", L"2", 1, FALSE},
        {"system context with cursor messages", L"9", 1, FALSE},
        {"no context in front", nullptr, 0, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<App> app;
        std::unique_ptr<ChildProcess> plain;
        if (c.options) {
            app = std::make_unique<App>(std::vector<std::wstring>{L"Paint", c.options});
        } else {
            plain = startHelper({L"window"});
            ASSERT_EQ(plain->waitFor("window").back(), '1');
        }
        BuiltDriver driver;
        ASSERT_TRUE(driver.loaded());
        const TabletInfo info = tablet(10000, 10000, 8191, 200);
        ASSERT_EQ(driver.init(&info, driver.cursorState), TRUE);
        const PenReport r = report(100, 200, 300, 1);
        EXPECT_EQ(driver.put(&r), c.put);
        EXPECT_EQ(driver.isControlCursor(), c.control);
    }
}

// Through the built DLL: a new description replaces all 220 bytes of the
// shared one and the eight entries of the driver's own tables.
TEST(DriverExports, SetTabletInfoCopiesTheRecordAndRefreshesTheDriversTables) {
    BuiltDriver driver;
    ASSERT_TRUE(driver.loaded());
    const TabletInfo first = tablet(10000, 10000, 8191, 200);
    ASSERT_EQ(driver.init(&first, driver.cursorState), TRUE);
    EXPECT_EQ(driver.tabletEntries(), (std::vector<uint32_t>{200, 10000, 10000, 200, 10000, 10000, 8191, 8191}));

    TabletInfo second;
    auto* bytes = reinterpret_cast<unsigned char*>(&second);
    for (size_t i = 0; i < sizeof second; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    second.maxX = 31000;
    second.maxY = 19000;
    second.maxPressure = 2047;
    second.reportRate = 250;
    second.debugOutput = 0; // later processes must not log
    driver.setTabletInfo(&second);
    EXPECT_EQ(std::memcmp(ctxManager.tabletInfo(), &second, sizeof second), 0);
    EXPECT_EQ(driver.tabletEntries(), (std::vector<uint32_t>{250, 31000, 19000, 250, 31000, 19000, 2047, 2047}));
}

// Through the built DLL: the switch is byte 25 of the shared description,
// 1 for any nonzero flag, and nothing else changes.
TEST(DriverExports, SetDebugOutWritesOnlyTheSharedSwitch) {
    BuiltDriver driver;
    ASSERT_TRUE(driver.loaded());
    TabletInfo* shared = ctxManager.tabletInfo();
    const TabletInfo before = *shared;
    const struct {
        DWORD flag;
        uint8_t stored;
    } cases[] = {{1, 1}, {0, 0}, {0x100, 1}, {0x80000000, 1}, {7, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        driver.setDebugOut(c.flag);
        TabletInfo expected = before;
        expected.debugOutput = c.stored;
        EXPECT_EQ(std::memcmp(shared, &expected, sizeof expected), 0);
    }
}

// Through the built DLL: Uninit in proximity ends the stroke as the time-out
// does; the driver's cursor record stays in use, so a driver that calls
// Uninit when the tablet is unplugged goes on when it is back, without Init.
// Before the first Init there is no record, and Put is refused.
TEST(DriverExports, UninitEndsTheStrokeAndPutsGoOnWithoutInit) {
    App app({L"Paint"});
    BuiltDriver driver;
    ASSERT_TRUE(driver.loaded());
    const PenReport pressing = report(500, 600, 700, 1);
    SetLastError(0);
    EXPECT_EQ(driver.put(&pressing), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(app.settle(), Lines{});

    const TabletInfo info = tablet(10000, 10000, 8191, 200);
    ASSERT_EQ(driver.init(&info, driver.cursorState), TRUE);
    EXPECT_EQ(driver.put(&pressing), 2);
    driver.uninit();
    EXPECT_EQ(ctxManager.tabletInfo()->deviceId, 0u);
    const Lines ended{app.msg("CTXOVERLAP", app.handle, 4), app.msg("PROXIMITY", app.handle, 1),
                      app.msg("PACKET", 1, app.handle), app.msg("PACKET", 2, app.handle),
                      app.msg("PROXIMITY", app.handle, 0)};
    EXPECT_EQ(app.settle(), ended);
    const Lines last = app.ask("packet 2", "packet-result");
    EXPECT_NE(last[0].find("cursor=1 buttons=0 x=500 y=600 np=0 tp=0"), std::string::npos) << last[0];
    app.settle();

    // The tablet is back; the record is read anew for every packet.
    driver.setCursor(2);
    driver.setTabletInfo(&info);
    const PenReport again = report(50, 60, 100, 1);
    EXPECT_EQ(driver.put(&again), 2);
    const Lines resumed{app.msg("CTXOVERLAP", app.handle, 4), app.msg("PROXIMITY", app.handle, 1),
                        app.msg("PACKET", 3, app.handle)};
    EXPECT_EQ(app.settle(), resumed);
    const Lines packet = app.ask("packet 3", "packet-result");
    EXPECT_NE(packet[0].find("cursor=2 buttons=1 x=50 y=60 np=100"), std::string::npos) << packet[0];
}
