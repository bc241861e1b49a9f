// The driver simulator and the probe as real processes against the real
// library: what the simulator plays is what the probe records.
#include "support/EnvironmentNotReady.h"
#include "support/Helper.h"
#include "support/ToolRuns.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace WT;

// The built-in session: every report and every time-out packet arrives, in
// order, with the proximity messages around each stroke, and the picture has
// the tablet's aspect.
TEST(ToolSession, DefaultSessionArrivesInTheProbe) {
    ScratchFolder folder;
    ToolSession s = playIntoProbe(folder, {});
    ASSERT_EQ(s.simulator.exitCode, 0u) << s.simulator.output;
    ASSERT_EQ(s.probe.exitCode, 0u) << s.probe.output;
    const long long reports = valueAfter(s.simulator.output, "reports");
    const long long strokes = valueAfter(s.simulator.output, "strokes");
    EXPECT_GT(reports, 300);
    EXPECT_EQ(strokes, 4);
    EXPECT_EQ(valueAfter(s.simulator.output, "digitizing"), reports) << s.simulator.output;
    EXPECT_EQ(valueAfter(s.simulator.output, "timeouts"), strokes);

    ProbeRecord record(s.csv);
    ASSERT_EQ(static_cast<long long>(record.packets.size()), reports + strokes) << s.probe.output;
    for (size_t i = 0; i < record.packets.size(); ++i) ASSERT_EQ(record.packets[i].serial, i + 1);
    EXPECT_EQ(record.count("WT_PROXIMITY", 1), 4u);
    EXPECT_EQ(record.count("WT_PROXIMITY", 0), 4u);
    bool eraser = false, stylus = false;
    uint32_t highest = 0;
    for (const RecordedPacket& p : record.packets) {
        EXPECT_EQ(p.buttons & 1, p.pressure > 0 ? 1u : 0u) << "serial " << p.serial;
        EXPECT_LE(p.x, 21600);
        EXPECT_LE(p.y, 13500);
        stylus |= p.cursor == 1 && p.pressure > 0;
        eraser |= p.cursor == 2 && p.pressure > 0;
        highest = std::max(highest, p.pressure);
    }
    EXPECT_TRUE(stylus);
    EXPECT_TRUE(eraser);
    EXPECT_GT(highest, 8000u);
    EXPECT_LE(highest, 8191u);

    ASSERT_GT(s.png.size(), 24u);
    EXPECT_EQ(s.png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bigEndian(s.png, 16), 800u);
    EXPECT_EQ(bigEndian(s.png, 20), 500u);  // 21600 x 13500
    EXPECT_NE(s.probe.output.find("4 strokes"), std::string::npos) << s.probe.output;
}

// Good lines arrive exactly (y in Wintab's upward direction, the tip button
// set by pressure, tilt as orientation); every bad line is named by number
// and skipped, and the exit code tells that the input was not all good.
TEST(ToolSession, CsvLinesArriveExactlyAndBadOnesAreNamed) {
    ScratchFolder folder;
    static const char csvText[] =
        "time,x,y,pressure,tilt_x,tilt_y,buttons,cursor\n"  // 1
        "0,100,200,0\n"                                     // 2
        "5,110,210,300,0,-5,0,1\n"                          // 3
        "10,abc,210,300\n"                                  // 4 not a number
        "15,120,220\n"                                      // 5 too few fields
        "20,1001,220,300\n"                                 // 6 beyond the tablet
        "25,130,230,1024\n"                                 // 7 beyond the pressure range
        "30,140,240,-1\n"                                   // 8 negative pressure
        "35,150,250,400,5,0,4,2\n"                          // 9
        "40,160,260,500,200,0\n"                            // 10 tilt out of range
        "45,170,270,0,0,0,0,12\n"                           // 11 no such cursor
        "50,1\0,2,3\n"                                      // 12 a zero byte
        "\n"                                                // 13 ends the stroke
        "# a comment\n"                                     // 14
        "60,500,500,600,3,4\n"                              // 15
        "65,510,510,0,,,\n";                                // 16 empty numbers
    // The text holds a zero byte: write the whole array.
    std::wstring input = folder.write(L"session.csv", std::string(csvText, sizeof csvText - 1));
    ToolSession s = playIntoProbe(folder, {L"--csv", input, L"--size", L"1000x1000", L"--pressure-levels", L"1024"});
    ASSERT_EQ(s.simulator.exitCode, 3u) << s.simulator.output;
    ASSERT_EQ(s.probe.exitCode, 0u) << s.probe.output;
    for (int line : {4, 5, 6, 7, 8, 10, 11, 12, 16})
        EXPECT_NE(s.simulator.output.find("session.csv:" + std::to_string(line) + ":"), std::string::npos)
            << "line " << line << "\n" << s.simulator.output;
    for (int line : {1, 2, 3, 9, 13, 14, 15})
        EXPECT_EQ(s.simulator.output.find("session.csv:" + std::to_string(line) + ":"), std::string::npos) << line;
    EXPECT_EQ(valueAfter(s.simulator.output, "bad-lines"), 9);
    EXPECT_EQ(valueAfter(s.simulator.output, "strokes"), 2);

    ProbeRecord record(s.csv);
    struct Expected {
        int32_t x, y;
        uint32_t pressure, buttons, cursor;
        int32_t azimuth, altitude;
    };
    // Each stroke ends with the time-out at its last position, with no
    // pressure: one packet per button released, the last with none down.
    const Expected expected[] = {
        {100, 800, 0, 0, 1, 0, 900},   {110, 790, 300, 1, 1, 1800, 850}, {150, 750, 400, 5, 2, 899, 850},
        {150, 750, 0, 4, 2, 899, 850}, {150, 750, 0, 0, 2, 899, 850},    {500, 500, 600, 1, 1, 368, 850},
    };
    // The lines cut off at the zero byte: only the five good reports and two
    // time-outs, the first releasing two buttons.
    ASSERT_EQ(record.packets.size(), 7u) << s.csv;
    const RecordedPacket& last = record.packets.back();
    EXPECT_EQ(last.pressure, 0u);
    EXPECT_EQ(last.x, 500);
    for (size_t i = 0; i < std::size(expected); ++i) {
        const RecordedPacket& p = record.packets[i];
        const Expected& e = expected[i];
        EXPECT_EQ(p.x, e.x) << i;
        EXPECT_EQ(p.y, e.y) << i;
        EXPECT_EQ(p.pressure, e.pressure) << i;
        EXPECT_EQ(p.buttons, e.buttons) << i;
        EXPECT_EQ(p.cursor, e.cursor) << i;
        EXPECT_EQ(p.azimuth, e.azimuth) << i;
        EXPECT_EQ(p.altitude, e.altitude) << i;
    }
}

namespace {

// Two strokes as the recorder writes them, with lines it never writes.
const char strokeLog[] =
    "//{{BEGIN_STROKE(time=2024-03-05 07:08:09, points=3)\r\n"  // 1
    "x=100, y=200, ps=250, ps0=300\r\n"                         // 2
    "x=110, y=210, ps=480, ps0=500\r\n"                         // 3
    "x=120, y=220, ps=0, ps0=0\r\n"                             // 4
    "//}}END_STROKE\r\n"                                        // 5
    "\r\n"                                                      // 6
    "x=1, y=2, ps=3, ps0=3\r\n"                                 // 7 outside a block
    "//{{BEGIN_STROKE(time=2024-03-05 07:08:10, points=5)\r\n"  // 8
    "x=-5, y=6, ps=700, ps0=700\r\n"                            // 9 off the tablet
    "y=6, x=5, ps=700, ps0=700\r\n"                             // 10 fields out of order
    "x=130, y=230, ps=600, ps0=650, extra=1\r\n"                // 11 one field too many
    "x=140, y=240, ps=610, ps0=660\r\n"                         // 12
    "x=150, y=250, ps=0, ps0=0\r\n"                             // 13
    "//}}END_STROKE\r\n"                                        // 14
    "//}}END_STROKE\r\n";                                       // 15 no stroke to end

} // namespace

// A recorded stroke.log replays stroke by stroke, with the pressure as the
// driver reported it, or as the stroke stage shaped it.
TEST(ToolSession, StrokeLogReplaysBlockByBlock) {
    struct Case {
        bool shaped;
        std::vector<uint32_t> pressures;
    };
    const Case cases[] = {
        {false, {300, 500, 0, 0, 660, 0, 0}},
        {true, {250, 480, 0, 0, 610, 0, 0}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::wstring input = folder.write(L"stroke.log", std::string(strokeLog, sizeof strokeLog - 1));
        std::vector<std::wstring> args = {L"--strokes", input, L"--size", L"1000x1000", L"--fast"};
        if (c.shaped) args.push_back(L"--shaped");
        ToolSession s = playIntoProbe(folder, args);
        ASSERT_EQ(s.simulator.exitCode, 3u) << s.simulator.output;
        ASSERT_EQ(s.probe.exitCode, 0u) << s.probe.output;
        for (int line : {7, 9, 10, 11, 15})
            EXPECT_NE(s.simulator.output.find("stroke.log:" + std::to_string(line) + ":"), std::string::npos)
                << "line " << line << "\n" << s.simulator.output;
        EXPECT_EQ(valueAfter(s.simulator.output, "bad-lines"), 5);
        EXPECT_NE(s.simulator.output.find("announces 5 points but holds 2"), std::string::npos) << s.simulator.output;
        ProbeRecord record(s.csv);
        std::vector<uint32_t> pressures;
        for (const RecordedPacket& p : record.packets) pressures.push_back(p.pressure);
        EXPECT_EQ(pressures, c.pressures) << "shaped " << c.shaped;
        ASSERT_EQ(record.packets.size(), 7u);
        EXPECT_EQ(record.packets[0].x, 100);
        EXPECT_EQ(record.packets[0].y, 800);
        EXPECT_EQ(record.packets[4].x, 140);
        EXPECT_EQ(record.count("WT_PROXIMITY", 0), 2u);
    }
}

// Garbage, an endless line and a missing file: named, never a crash; with
// nothing to play the simulator says so in its exit code.
TEST(ToolSession, HostileInputNeverCrashesTheSimulator) {
    ScratchFolder folder;
    std::string garbage = std::string(100000, '9') + "\n,,,,,,,,,,,,\n-1,-1,-1,-1\n99999999999999999999999,1,1,1\n";
    for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<char>((i * 7919 + 13) % 256));
    std::wstring hostile = folder.write(L"hostile.csv", garbage);
    struct Case {
        std::vector<std::wstring> args;
        DWORD exitCode;
        std::string says;
    };
    const Case cases[] = {
        {{L"--csv", hostile}, 1, "reports=0"},
        {{L"--strokes", hostile}, 1, "reports=0"},
        {{L"--csv", folder.file(L"missing.csv")}, 2, "cannot read"},
        {{L"--strokes", folder.file(L"missing.log")}, 2, "missing.log: No such file"},
        {{L"--sent", folder.file(L"no-folder\\sent.csv")}, 2, "cannot create"},
        {{L"--csv", hostile, L"--strokes", hostile}, 2, "not both"},
        {{L"--rate", L"0"}, 2, "--rate must be"},
        {{L"--size", L"100x"}, 2, "--size must be"},
    };
    for (const Case& c : cases) {
        ToolRun run = runTool(L"wtdrivesim.exe", c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    ToolRun run = runTool(L"wtdrivesim.exe", {L"--csv", hostile});
    EXPECT_NE(run.output.find("longer than 1024 characters"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("more bad lines not shown"), std::string::npos) << run.output;
}

// Without an application in the foreground the reports go nowhere, and the
// simulator says so.
TEST(ToolSession, SimulatorReportsWhenNoApplicationTakesTheReports) {
    ToolRun run = runTool(L"wtdrivesim.exe", {L"--fast"});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(valueAfter(run.output, "none"), valueAfter(run.output, "reports")) << run.output;
    EXPECT_NE(run.output.find("no application took the reports"), std::string::npos) << run.output;
}

// The ANSI calls open the context too; the probe stops at its packet count,
// and without packets it ends by its duration with exit code 1.
TEST(ToolSession, ProbeStopsAtItsPacketCountOrDuration) {
    ScratchFolder folder;
    ToolSession s = playIntoProbe(folder, {L"--fast"}, {L"--ansi", L"--packets", L"100"});
    EXPECT_EQ(s.probe.exitCode, 0u) << s.probe.output;
    EXPECT_NE(s.probe.output.find("enough packets arrived"), std::string::npos) << s.probe.output;
    EXPECT_GE(ProbeRecord(s.csv).packets.size(), 100u);

    ToolRun idle = runTool(L"wtprobe.exe", {L"record", L"--duration", L"300", L"--csv", folder.file(L"idle.csv"),
                                            L"--png", folder.file(L"idle.png")});
    EXPECT_EQ(idle.exitCode, 1u) << idle.output;
    EXPECT_NE(idle.output.find("received: packets=0"), std::string::npos) << idle.output;
}

// The simulator sees a system context too (the default context is one),
// and then moves the pointer to each report's place on the screen, as a
// real driver does; for a digitizing context it leaves the pointer alone.
TEST(ToolSession, ASystemContextIsFoundAndThePointerFollowsItsPen) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const POINT start{left + 3, top + 4};
    POINT at{};
    if (!SetCursorPos(start.x, start.y) || !GetCursorPos(&at) || at.x != start.x || at.y != start.y)
        throwNotReady("this desktop does not move the pointer");
    struct Case {
        std::vector<std::wstring> probeArgs;
        const char* found;
        const char* counted;
        POINT pointer;  // after the last report, at 750, 250 of 1000 x 1000
    } cases[] = {
        {{L"--system"}, "system context found", "system", {left + 750 * width / 1000, top + 250 * height / 1000}},
        {{}, "digitizing context found", "digitizing", start},
    };
    ScratchFolder folder;
    const std::wstring input =
        folder.write(L"pointer.csv", "0,100,100,0\n10,200,150,300\n20,400,250,500\n30,700,300,400\n40,750,250,0\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found);
        SetCursorPos(start.x, start.y);
        ToolSession s =
            playIntoProbe(folder, {L"--csv", input, L"--size", L"1000x1000", L"--pressure-levels", L"1024"}, c.probeArgs);
        EXPECT_EQ(s.simulator.exitCode, 0u) << s.simulator.output;
        EXPECT_NE(s.simulator.output.find(c.found), std::string::npos) << s.simulator.output;
        EXPECT_EQ(valueAfter(s.simulator.output, c.counted), 5) << s.simulator.output;
        EXPECT_EQ(ProbeRecord(s.csv).packets.size(), 6u) << s.probe.output;
        ASSERT_TRUE(GetCursorPos(&at));
        EXPECT_EQ(at.x, c.pointer.x);
        EXPECT_EQ(at.y, c.pointer.y);
    }
}

// The foreground moves to another program's window mid-stroke: the put that
// raises its context empties the ring, and the sent file counts the packets
// from serial 1 again instead of a wrapped difference.
TEST(ToolSession, SentFileCountsAfreshWhenTheForegroundMovesMidStroke) {
    auto first = startHelper({L"app", L"first program"});
    ASSERT_FALSE(first->waitFor("opened").empty());
    auto second = startHelper({L"app", L"second program"});
    ASSERT_FALSE(second->waitFor("opened").empty());
    ScratchFolder folder;
    std::string csv;
    for (int i = 0; i < 200; ++i) csv += std::to_string(i * 10) + "," + std::to_string(100 + i) + ",500,300\n";
    const std::wstring input = folder.write(L"long.csv", csv), sentPath = folder.file(L"sent.csv");
    ChildProcess simulator(L"wtdrivesim.exe", {L"--csv", input, L"--size", L"1000x1000", L"--pressure-levels", L"1024",
                                               L"--wait-context", L"30000", L"--sent", sentPath});
    ASSERT_FALSE(simulator.waitFor("playing", 30000).empty());
    Sleep(400);
    first->writeLine("foreground");
    if (first->waitFor("foreground") != "foreground 1") throwNotReady("the foreground window cannot be moved");
    ToolRun run = finish(simulator);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(valueAfter(run.output, "packets"), 201) << run.output;

    size_t restarts = 0;
    long long previous = 0;
    for (auto& row : csvRows(readWholeFile(sentPath))) {
        SCOPED_TRACE(row["kind"] + " " + row["x"]);
        EXPECT_EQ(row["stored"], "1");
        const long long serial = std::atoll(row["serial"].c_str());
        if (serial < previous) ++restarts;
        EXPECT_TRUE(serial == previous + 1 || serial == 1) << serial << " after " << previous;
        previous = serial;
    }
    EXPECT_EQ(restarts, 1u) << "the second program's context should have been raised once mid-stroke";
}

// The info verb prints the description the driver handed over, in both
// character sets.
TEST(ToolSession, InfoVerbShowsTheDescribedTablet) {
    ChildProcess simulator(L"wtdrivesim.exe", {L"--size", L"4000x3000", L"--pressure-levels", L"1024", L"--rate", L"150",
                                               L"--wait-context", L"30000"});
    ASSERT_FALSE(simulator.waitFor("waiting", 30000).empty());
    for (const wchar_t* charset : {L"--dll", L"--ansi"}) {
        std::vector<std::wstring> args = {L"info"};
        if (std::wstring(charset) == L"--ansi") args.push_back(charset);
        ToolRun run = runTool(L"wtprobe.exe", args);
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        for (const char* expected : {"IFC_WINTABID           VORNA Wintab 1.1", "lcPktRate              150",
                                     "lcInExt                4000, 3000, 0", "DVC_NAME               VORNA Tablet",
                                     "DVC_NPRESSURE          0..1023", "DVC_PNPID              non-pluginplay",
                                     "Pressure Stylus", "eraser"})
            EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
        EXPECT_NE(run.output.find(args.size() == 2 ? "WTInfoA" : "WTInfoW"), std::string::npos);
        EXPECT_EQ(run.output.find("no driver has described"), std::string::npos) << run.output;
    }
    simulator.terminate();
}

// With no driver running, the empty description says why it is empty.
TEST(ToolSession, InfoVerbSaysWhenNoTabletIsDescribed) {
    ToolRun run = runTool(L"wtprobe.exe", {L"info"});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("DVC_X                  0..0"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("note: no driver has described a tablet yet"), std::string::npos) << run.output;
}

// Without --csv and --png the probe leaves its files in out\ of the folder
// it was started in, making the folder.
TEST(ToolSession, ProbeDefaultFilesGoUnderOut) {
    ScratchFolder folder;
    const std::wstring csv = folder.file(L"out\\wtprobe.csv"), png = folder.file(L"out\\wtprobe.png");
    const std::wstring here = csv.substr(0, csv.size() - std::wstring(L"out\\wtprobe.csv").size());
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(here.c_str()));
    ChildProcess simulator(L"wtdrivesim.exe", {L"--wait-context", L"30000"});
    EXPECT_FALSE(simulator.waitFor("waiting", 30000).empty()) << "the simulator did not start";
    ChildProcess probe(L"wtprobe.exe", {L"record", L"--idle", L"1500", L"--duration", L"30000"});
    ToolRun recorded = finish(probe);
    finish(simulator);
    SetCurrentDirectoryW(saved);
    const std::string csvText = readWholeFile(csv), pngText = readWholeFile(png);
    DeleteFileW(csv.c_str());
    DeleteFileW(png.c_str());
    RemoveDirectoryW((here + L"out").c_str());
    EXPECT_EQ(recorded.exitCode, 0u) << recorded.output;
    EXPECT_NE(recorded.output.find("csv: out\\wtprobe.csv"), std::string::npos) << recorded.output;
    EXPECT_FALSE(ProbeRecord(csvText).packets.empty()) << recorded.output;
    EXPECT_EQ(pngText.substr(0, 4), "\x89PNG") << recorded.output;
}

// Both tools take the library only by full path, and only this one.
TEST(ToolSession, ToolsRefuseALibraryThatIsNotOurs) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring other = std::wstring(system) + L"\\kernel32.dll";
    struct Case {
        std::wstring program;
        std::vector<std::wstring> args;
        std::string says;
    };
    const Case cases[] = {
        {L"wtdrivesim.exe", {L"--dll", other}, "is not this driver's library"},
        {L"wtprobe.exe", {L"info", L"--dll", other}, "is not this driver's library"},
        {L"wtdrivesim.exe", {L"--dll", L"wintab32.dll"}, "full path"},
        {L"wtprobe.exe", {L"record", L"--dll", L"wintab32.dll"}, "full path"},
        {L"wtprobe.exe", {L"draw"}, "unknown verb"},
    };
    for (const Case& c : cases) {
        ToolRun run = runTool(c.program, c.args);
        EXPECT_EQ(run.exitCode, 2u) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
}
