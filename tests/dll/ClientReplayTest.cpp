// Painting programs replayed: each client program (tests/clients) loads the
// real DLL by full path and reads the pen its own way, while the driver helper
// puts one known stroke.
#include "support/Helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace WT;

namespace {

using Lines = std::vector<std::string>;

constexpr long tabletSize = 10000; // the driver helper's tablet, both axes

struct Point {
    long x, y, pressure, buttons;
};

// Hovering in, a pressure curve up and down, and a last report with a little
// pressure left but no button down, as a pen lifting gives.
std::vector<Point> knownStroke(int contacts = 24, long firstX = 1000) {
    std::vector<Point> stroke;
    long x = firstX, y = 9000;
    auto next = [&](long pressure, long buttons) {
        stroke.push_back({x, y, pressure, buttons});
        x += 211;
        y -= 173;
    };
    next(0, 0);
    next(0, 0);
    for (int i = 0; i < contacts; ++i) next(120 + 310 * std::min(i, contacts - 1 - i), 1);
    next(60, 0);
    return stroke;
}

// The stroke as the driver's time-out completes it: the last report again,
// with pressure 0 and no button down.
std::vector<Point> withTimeOut(std::vector<Point> stroke) {
    Point last = stroke.back();
    last.pressure = 0;
    last.buttons = 0;
    stroke.push_back(last);
    return stroke;
}

struct Driver {
    std::unique_ptr<ChildProcess> process = startHelper({L"driver"});
    Driver() { EXPECT_EQ(process->waitFor("init"), "init 1"); }
    std::string send(const std::string& command) {
        process->writeLine(command);
        return process->readLine();
    }
    void put(const std::vector<Point>& points) {
        for (const Point& p : points) {
            char line[96];
            std::snprintf(line, sizeof line, "put %ld %ld %ld 0 0 %ld", p.x, p.y, p.pressure, p.buttons);
            EXPECT_NE(send(line), "put 0") << line;
        }
    }
    void timeOut() { EXPECT_EQ(send("timeout"), "timeout"); }
};

struct Client {
    std::unique_ptr<ChildProcess> process;
    Lines setUp; // what it printed up to "ready"
    unsigned ctx = 0;

    Client(const wchar_t* program, std::vector<std::wstring> args = {}, bool waitReady = true)
        : process(std::make_unique<ChildProcess>(program, args)) {
        if (!waitReady) return;
        for (;;) {
            std::string line = process->readLine();
            if (line.empty()) break;
            setUp.push_back(line);
            if (line.rfind("ready", 0) == 0) {
                std::sscanf(line.c_str(), "ready %u", &ctx);
                break;
            }
        }
        EXPECT_NE(ctx, 0u) << program << " said: " << (setUp.empty() ? std::string("nothing") : setUp.back());
    }

    // Everything printed since the last call, once the client has handled
    // every message posted before.
    Lines sync() {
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

    // The answer to a command, past any message lines printed before it.
    std::string ask(const std::string& command, const std::string& answer) {
        process->writeLine(command);
        return process->waitFor(answer);
    }

    std::string setUpLine(const std::string& prefix) const {
        for (const auto& line : setUp)
            if (line.rfind(prefix, 0) == 0) return line;
        return {};
    }
};

Lines withPrefix(const Lines& lines, const std::string& prefix) {
    Lines out;
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// "pkt[@tag] <serial> <x> <y> <pressure> <buttons>" for each point as the
// client should see it; serials count from `firstSerial`, or are 0 for a
// client whose packets carry none.
Lines packetLines(const std::vector<Point>& points, const std::function<Point(const Point&)>& seen,
                  unsigned firstSerial, const std::string& tag = "") {
    Lines lines;
    unsigned serial = firstSerial;
    for (const Point& p : points) {
        const Point v = seen(p);
        char line[128];
        std::snprintf(line, sizeof line, "pkt%s %u %ld %ld %ld %ld", tag.c_str(), serial, v.x, v.y, v.pressure,
                      v.buttons);
        lines.push_back(line);
        if (firstSerial) ++serial;
    }
    return lines;
}

// The lParam of each WT_PROXIMITY message, in order.
std::vector<long> proximities(const Lines& lines) {
    std::vector<long> out;
    for (const auto& line : withPrefix(lines, "msg PROXIMITY")) {
        unsigned long ctx = 0;
        long lParam = -1;
        std::sscanf(line.c_str(), "msg PROXIMITY %lu %ld", &ctx, &lParam);
        out.push_back(lParam);
    }
    return out;
}

// Output extents in tablet units with y upward: the ring's y comes out
// flipped.
Point flippedY(const Point& p) { return {p.x, tabletSize - p.y, p.pressure, p.buttons}; }

// "cursor <n> buttons <names>" for the twelve cursors: puck, stylus, eraser.
Lines everyCursorsButtonNames() {
    const char* names[3] = {"button 1", "tip", "eraser"};
    Lines lines;
    for (int n = 0; n < 12; ++n) lines.push_back("cursor " + std::to_string(n) + " buttons " + names[n % 3]);
    return lines;
}

// A packet with no button down is no contact for a Qt-style client.
Point qtView(const Point& p) { return {p.x, p.y, p.buttons ? p.pressure : 0, p.buttons}; }

} // namespace

// One program, one stroke: each reading style gets every packet once, in
// order, with its own layout and coordinates, between one proximity pair.
TEST(ClientReplay, EachReadingStyleSeesTheWholeStroke) {
    struct Case {
        const char* what;
        const wchar_t* program;
        bool serials;
        std::function<std::function<Point(const Point&)>(const Client&)> view;
        Lines cursorLines; // what it listed of the cursors before opening
    } cases[] = {
        {"Qt style: message-only owner, WTPacketsGet on proximity and packets", L"qtclient.exe", false,
         [](const Client&) { return qtView; }, {}},
        {"single-header style: WTPacket per WT_PACKET, screen output", L"headerclient.exe", true,
         [](const Client& c) -> std::function<Point(const Point&)> {
             long width = 0, height = 0, tabletX = 0, tabletY = 0;
             std::sscanf(c.setUpLine("screen").c_str(), "screen %ld %ld %ld %ld", &width, &height, &tabletX, &tabletY);
             EXPECT_EQ(tabletX, tabletSize);
             EXPECT_EQ(tabletY, tabletSize);
             return [=](const Point& p) {
                 const long long x = static_cast<long long>(p.x) * width / tabletX;
                 const long long fromTop = static_cast<long long>(tabletY - p.y) * height / tabletY;
                 return Point{static_cast<long>(x), static_cast<long>(height - fromTop), p.pressure, p.buttons};
             };
         },
         {}},
        {"GTK style: button names walked to the list's end, polling with WTPacketsPeek and WTDataGet",
         L"gtkclient.exe", true, [](const Client&) { return flippedY; }, everyCursorsButtonNames()},
    };
    const std::vector<Point> stroke = knownStroke();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Driver driver; // the driver runs before the painting program starts
        Client client(c.program);
        ASSERT_NE(client.ctx, 0u);
        EXPECT_EQ(withPrefix(client.setUp, "mismatch"), Lines{});
        EXPECT_EQ(withPrefix(client.setUp, "cursor"), c.cursorLines);
        client.sync();
        driver.put(stroke);
        driver.timeOut();
        const Lines lines = client.sync();
        EXPECT_EQ(withPrefix(lines, "pkt"), packetLines(withTimeOut(stroke), c.view(client), c.serials ? 1 : 0));
        EXPECT_EQ(withPrefix(lines, "mismatch"), Lines{});
        EXPECT_EQ(proximities(lines), (std::vector<long>{1, 0}));
        EXPECT_EQ(withPrefix(lines, "msg PACKET").size(), stroke.size() + 1);
    }
}

// A 3D-application-style client: ANSI calls, contexts opened disabled and
// enabled on activation, one per window as windows come and go. The stroke
// goes to the window in front, even when another window of the same program
// owns an earlier context.
TEST(ClientReplay, MultiWindowClientGetsEachStrokeInTheActiveWindow) {
    Driver driver;
    Client client(L"dccclient.exe", {}, false);
    auto open = [&](int n) {
        std::string line = client.ask("open " + std::to_string(n), "opened");
        unsigned ctx = 0;
        int queue = 0, window = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "opened %d %u %d", &window, &ctx, &queue), 3) << line;
        EXPECT_NE(ctx, 0u);
        // Grown in steps of 16 up to the program's own limit of 500, and
        // reported back as the program set it.
        EXPECT_EQ(queue, 500);
    };
    auto activate = [&](int n) {
        EXPECT_EQ(client.ask("activate " + std::to_string(n), "activated"), "activated " + std::to_string(n) + " 1");
        client.sync();
    };
    auto strokeGoesTo = [&](int n, long firstX) {
        SCOPED_TRACE("stroke for window " + std::to_string(n));
        const std::vector<Point> stroke = knownStroke(12, firstX);
        driver.put(stroke);
        driver.timeOut();
        const Lines lines = client.sync();
        EXPECT_EQ(withPrefix(lines, "pkt"), packetLines(withTimeOut(stroke), flippedY, 0, "@" + std::to_string(n)));
        EXPECT_EQ(proximities(lines), (std::vector<long>{1, 0}));
    };

    open(1);
    activate(1);
    strokeGoesTo(1, 100);
    open(2);
    activate(2);
    strokeGoesTo(2, 200);
    EXPECT_EQ(client.ask("close 1", "closed"), "closed 1 1");
    open(3);
    activate(3);
    strokeGoesTo(3, 300);
    activate(2);
    strokeGoesTo(2, 400);
}

// Two programs, and the user brings the second to the front mid-stroke: each
// gets only its own part, in order, between its own proximity pair.
TEST(ClientReplay, ForegroundSwitchMidStrokeSplitsItBetweenTwoPrograms) {
    Driver driver;
    Client second(L"qtclient.exe");
    Client first(L"headerclient.exe", {L"First Sketchpad"});
    ASSERT_TRUE(second.ctx && first.ctx);
    second.sync();
    first.sync();

    const std::vector<Point> stroke = knownStroke(30);
    const std::vector<Point> part1(stroke.begin(), stroke.begin() + 14), part2(stroke.begin() + 14, stroke.end());
    driver.put(part1);
    const Lines toFirst = first.sync(); // read before the user switches
    EXPECT_EQ(second.ask("foreground", "foreground"), "foreground 1");
    driver.put(part2);
    driver.timeOut();
    const Lines toSecond = second.sync();
    const Lines laterToFirst = first.sync();

    long width = 0, height = 0;
    std::sscanf(first.setUpLine("screen").c_str(), "screen %ld %ld", &width, &height);
    auto onScreen = [=](const Point& p) {
        const long long fromTop = static_cast<long long>(tabletSize - p.y) * height / tabletSize;
        return Point{static_cast<long>(static_cast<long long>(p.x) * width / tabletSize),
                     static_cast<long>(height - fromTop), p.pressure, p.buttons};
    };
    EXPECT_EQ(withPrefix(toFirst, "pkt"), packetLines(part1, onScreen, 1));
    EXPECT_EQ(withPrefix(laterToFirst, "pkt"), Lines{});
    EXPECT_EQ(proximities(toFirst), std::vector<long>{1});
    EXPECT_EQ(proximities(laterToFirst), std::vector<long>{0});
    EXPECT_EQ(withPrefix(toSecond, "pkt"), packetLines(withTimeOut(part2), qtView, 0));
    EXPECT_EQ(proximities(toSecond), (std::vector<long>{1, 0}));
}

// Qt reads one packet when the pen enters and drops the whole stroke when
// there is none: over many strokes, each begun while the client waits with
// every earlier message handled, the read always finds the first packet.
TEST(ClientReplay, QtStyleReadOnEnteringProximityAlwaysFindsTheFirstPacket) {
    Driver driver;
    Client client(L"qtclient.exe");
    ASSERT_NE(client.ctx, 0u);
    client.sync();
    constexpr int strokes = 200, reports = 3;
    Lines lines;
    for (int i = 0; i < strokes; ++i) {
        ASSERT_EQ(driver.send("strokes 1 " + std::to_string(reports)), "strokes " + std::to_string(reports));
        for (const auto& line : client.sync()) lines.push_back(line);
    }
    const std::vector<long> seen = proximities(lines);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1L), strokes);
    EXPECT_EQ(withPrefix(lines, "proximity-empty").size(), 0u);
    EXPECT_EQ(withPrefix(lines, "pkt").size(), static_cast<size_t>(strokes * (reports + 1)));
}

// A client of the classic example programs' kind reads its buttons as
// changes: each press and release of the stroke, tip and barrel, two buttons
// in one report and the two that the time-out lets go, once each, at the
// packet where it happens, while the packets keep their place and pressure.
TEST(ClientReplay, ExampleStyleClientSeesEachPressAndReleaseAtItsPacket) {
    const std::vector<Point> stroke = {
        {1000, 9000, 0, 0},   {1100, 8900, 300, 1}, {1200, 8800, 500, 1}, {1300, 8700, 520, 3},
        {1400, 8600, 540, 1}, {1500, 8500, 0, 0},   {1600, 8400, 0, 0},   {1700, 8300, 600, 3},
        {1800, 8200, 650, 3},
    };
    const Lines changes = {"press 0 2",   "press 1 4", "release 1 5",  "release 0 6",
                           "press 0 8",   "press 1 9", "release 0 11", "release 1 12"};
    // Each report's packets: two for those that change two buttons.
    const std::vector<std::pair<Point, uint32_t>> packets = {
        {stroke[0], 0},         {stroke[1], 0x20000},   {stroke[2], 0},         {stroke[3], 0x20001},
        {stroke[4], 0x10001},   {stroke[5], 0x10000},   {stroke[6], 0},         {stroke[7], 0x20000},
        {stroke[7], 0x20001},   {stroke[8], 0},         {{1800, 8200, 0, 0}, 0x10000}, {{1800, 8200, 0, 0}, 0x10001},
    };
    Driver driver;
    Client client(L"tbnclient.exe");
    ASSERT_NE(client.ctx, 0u);
    client.sync();
    driver.put(stroke);
    driver.timeOut();
    const Lines lines = client.sync();
    Lines pressesAndReleases;
    for (const auto& line : lines)
        if (line.rfind("press", 0) == 0 || line.rfind("release", 0) == 0) pressesAndReleases.push_back(line);
    EXPECT_EQ(pressesAndReleases, changes);
    Lines expected;
    unsigned serial = 0;
    for (const auto& [point, buttons] : packets) {
        const Point seen = flippedY(point);
        expected.push_back("pkt " + std::to_string(++serial) + " " + std::to_string(seen.x) + " " +
                           std::to_string(seen.y) + " " + std::to_string(seen.pressure) + " " + std::to_string(buttons));
    }
    EXPECT_EQ(withPrefix(lines, "pkt"), expected);
    EXPECT_EQ(proximities(lines), (std::vector<long>{1, 0}));
}
