// The demo's pipeline end to end: the simulator's sent file, the probe's
// record and picture, and the summary that joins them; and a stroke.log that
// the library recorded, replayed by the simulator.
#include "common/DriverFolder.h"
#include "support/PngImage.h"
#include "support/ToolRuns.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace WT;

namespace {

struct SentRow {
    uint32_t serial, stored;
    unsigned long long sentUs;
    std::string kind;
    int32_t x, y, tiltX, tiltY;
    uint32_t pressure, buttons, cursor;
};

std::vector<SentRow> sentRows(const std::string& text) {
    std::vector<SentRow> rows;
    for (auto& r : csvRows(text)) {
        auto n = [&](const char* name) { return std::atoll(r[name].c_str()); };
        rows.push_back({uint32_t(n("serial")), uint32_t(n("stored")), std::strtoull(r["sent_us"].c_str(), nullptr, 10),
                        r["kind"], int32_t(n("x")), int32_t(n("y")), int32_t(n("tilt_x")), int32_t(n("tilt_y")),
                        uint32_t(n("pressure")), uint32_t(n("buttons")), uint32_t(n("cursor"))});
    }
    return rows;
}

// A number after "key=" as a decimal fraction, or -1.
double decimalAfter(const std::string& output, const std::string& key) {
    size_t at = output.find(key + "=");
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + key.size() + 1);
}

} // namespace

// The built-in session as the demo plays it: every packet sent arrives, the
// summary says so, each packet carries its report as the probe's context
// maps it (tablet units, y upwards), and the picture shows every point that
// pressed.
TEST(ToolDemo, EveryReportArrivesAsTheContextMapsItAndIsDrawn) {
    ScratchFolder folder;
    ToolSession s = playIntoProbe(folder, {});
    ASSERT_EQ(s.simulator.exitCode, 0u) << s.simulator.output;
    ASSERT_EQ(s.probe.exitCode, 0u) << s.probe.output;
    ToolRun summary = runTool(L"wtsummary.exe", {L"--sent", s.sentPath, L"--received", s.csvPath});
    EXPECT_EQ(summary.exitCode, 0u) << summary.output;

    const long long reports = valueAfter(s.simulator.output, "reports");
    const long long timeouts = valueAfter(s.simulator.output, "timeouts");
    EXPECT_GT(reports, 300);
    EXPECT_EQ(valueAfter(s.simulator.output, "packets"), reports + timeouts) << s.simulator.output;
    EXPECT_EQ(valueAfter(summary.output, "reports"), reports) << summary.output;
    EXPECT_EQ(valueAfter(summary.output, "packets"), reports + timeouts) << summary.output;
    EXPECT_EQ(valueAfter(summary.output, "received"), reports + timeouts) << summary.output;
    EXPECT_EQ(valueAfter(summary.output, "lost"), 0) << summary.output;
    const double p50 = decimalAfter(summary.output, "p50"), p99 = decimalAfter(summary.output, "p99");
    EXPECT_GE(p50, 0.0) << summary.output;
    EXPECT_GE(p99, p50) << summary.output;

    ProbeRecord record(s.csv);
    std::map<uint32_t, RecordedPacket> bySerial;
    for (const RecordedPacket& p : record.packets) bySerial[p.serial] = p;
    const std::vector<SentRow> sent = sentRows(s.sent);
    ASSERT_EQ(static_cast<long long>(sent.size()), reports + timeouts);
    const double pi = 3.14159;
    for (const SentRow& r : sent) {
        ASSERT_EQ(r.stored, 1u) << "serial " << r.serial;
        auto it = bySerial.find(r.serial);
        ASSERT_NE(it, bySerial.end()) << "serial " << r.serial;
        const RecordedPacket& p = it->second;
        EXPECT_EQ(p.x, r.x) << r.serial;
        EXPECT_EQ(p.y, 13500 - r.y) << r.serial;
        EXPECT_EQ(p.pressure, r.pressure) << r.serial;
        EXPECT_EQ(p.buttons, r.buttons) << r.serial;
        EXPECT_EQ(p.cursor, r.cursor) << r.serial;
        // Tilt as orientation: altitude from the lean, azimuth from its direction, in tenths of a degree.
        const double tx = r.tiltX, ty = r.tiltY;
        EXPECT_EQ(p.altitude, static_cast<int32_t>(std::trunc(90.0 - std::sqrt(tx * tx + ty * ty))) * 10) << r.serial;
        EXPECT_EQ(p.azimuth, static_cast<int32_t>(std::trunc(std::atan2(-tx, -ty) * 1800.0 / pi + 1800.0))) << r.serial;
        EXPECT_GE(p.receivedUs, r.sentUs) << r.serial;
        if (r.kind == "timeout") {
            EXPECT_EQ(p.pressure, 0u) << r.serial;
        }
    }

    PngImage image = decodePng(s.png);
    ASSERT_TRUE(image.pixels) << pngFailure();
    ASSERT_EQ(image.width, 800);
    ASSERT_EQ(image.height, 500);
    size_t pressed = 0;
    for (const SentRow& r : sent) {
        if (r.pressure == 0) continue;
        ++pressed;
        // y grows downwards in the picture as on the tablet.
        const int x = std::min(image.width - 1, r.x * image.width / 21600);
        const int y = std::min(image.height - 1, r.y * image.height / 13500);
        EXPECT_FALSE(image.background(x, y)) << "point " << r.x << "," << r.y << " at pixel " << x << "," << y;
    }
    EXPECT_GT(pressed, 300u);
    for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 499}, {799, 499}, {400, 20}})
        EXPECT_TRUE(image.background(x, y)) << x << "," << y;
}

namespace {

struct Point {
    int x, y, pressure;
};

// Strokes as a CSV session: each one hovers in, presses its points, lifts
// off where it ended and is followed by a blank line.
std::string csvOfStrokes(const std::vector<std::vector<Point>>& strokes) {
    std::string text = "time,x,y,pressure\n";
    int time = 0;
    for (const auto& stroke : strokes) {
        auto line = [&](int x, int y, int pressure) {
            text += std::to_string(time) + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(pressure) + "\n";
            time += 5;
        };
        line(stroke.front().x, stroke.front().y + 10, 0);
        for (const Point& p : stroke) line(p.x, p.y, p.pressure);
        line(stroke.back().x, stroke.back().y, 0);
        text += "\n";
    }
    return text;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

// The library records the strokes of a CSV session into stroke.log; the
// simulator replays that file into a second probe run, which receives the
// same packets, less the hover point that began each stroke (the recorder
// keeps strokes from their first pressure). With a stroke algorithm the
// shaped pressures are recorded and the --shaped replay, on a model without
// one, gives the packets the algorithm made.
TEST(ToolDemo, RecordedStrokeLogReplaysAsTheSamePackets) {
    const std::vector<std::vector<Point>> strokes = {
        {{100, 100, 200}, {120, 110, 400}, {140, 120, 650}, {160, 130, 800}, {180, 140, 500}, {200, 150, 120}},
        {{500, 600, 1}, {520, 590, 1023}, {540, 580, 1023}, {560, 570, 300}},
        {{900, 900, 700}, {850, 950, 710}, {800, 999, 720}, {750, 1000, 730}, {700, 990, 20}, {650, 980, 10},
         {600, 970, 5}},
    };
    struct Case {
        const char* settings;
        std::vector<std::wstring> replayArgs;
    };
    const Case cases[] = {
        {"[stroke]\r\non=yes\r\nsave=yes\r\n", {}},
        {"[stroke]\r\non=yes\r\nsave=yes\r\n[dev.7]\r\nalgorithm=sharpen_end3\r\n", {L"--shaped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        DriverFolderFiles kept({L"wintab32.ini", L"stroke.log"});
        writeFile(driverFolderFile(L"wintab32.ini"), c.settings);
        ScratchFolder folder;
        const std::vector<std::wstring> tablet = {L"--size", L"1000x1000", L"--pressure-levels", L"1024", L"--fast"};
        std::vector<std::wstring> args = {L"--csv", folder.write(L"session.csv", csvOfStrokes(strokes)), L"--model", L"7"};
        args.insert(args.end(), tablet.begin(), tablet.end());
        ToolSession original = playIntoProbe(folder, args, {}, L"original");
        ASSERT_EQ(original.simulator.exitCode, 0u) << original.simulator.output;
        ASSERT_EQ(original.probe.exitCode, 0u) << original.probe.output;

        const std::string log = readFile(driverFolderFile(L"stroke.log"));
        EXPECT_EQ(countOf(log, "BEGIN_STROKE"), strokes.size()) << log;
        EXPECT_EQ(countOf(log, "END_STROKE"), strokes.size()) << log;
        // The replay on a model without an algorithm, recording nothing.
        writeFile(driverFolderFile(L"wintab32.ini"), "");
        args = {L"--strokes", folder.write(L"recorded.log", log), L"--model", L"8"};
        args.insert(args.end(), tablet.begin(), tablet.end());
        args.insert(args.end(), c.replayArgs.begin(), c.replayArgs.end());
        ToolSession replay = playIntoProbe(folder, args, {}, L"replay");
        ASSERT_EQ(replay.simulator.exitCode, 0u) << replay.simulator.output;
        ASSERT_EQ(replay.probe.exitCode, 0u) << replay.probe.output;
        EXPECT_EQ(valueAfter(replay.simulator.output, "bad-lines"), 0) << replay.simulator.output;

        // Each stroke came as a hover, its points, the lift-off and the time-out packet.
        ProbeRecord first(original.csv), second(replay.csv);
        std::vector<RecordedPacket> expected;
        size_t at = 0;
        for (const auto& stroke : strokes) {
            ASSERT_LE(at + stroke.size() + 3, first.packets.size());
            expected.insert(expected.end(), first.packets.begin() + at + 1, first.packets.begin() + at + stroke.size() + 3);
            at += stroke.size() + 3;
        }
        ASSERT_EQ(at, first.packets.size());
        ASSERT_EQ(second.packets.size(), expected.size()) << replay.csv;
        for (size_t i = 0; i < expected.size(); ++i) {
            const RecordedPacket &e = expected[i], &p = second.packets[i];
            EXPECT_EQ(p.x, e.x) << i;
            EXPECT_EQ(p.y, e.y) << i;
            EXPECT_EQ(p.pressure, e.pressure) << i;
            EXPECT_EQ(p.buttons, e.buttons) << i;
            EXPECT_EQ(p.cursor, e.cursor) << i;
            EXPECT_EQ(p.azimuth, e.azimuth) << i;
            EXPECT_EQ(p.altitude, e.altitude) << i;
        }
        EXPECT_EQ(second.count("WT_PROXIMITY", 1), strokes.size());
        EXPECT_EQ(second.count("WT_PROXIMITY", 0), strokes.size());
    }
}

// The summary names what it cannot read, by line where there is one, and
// says which packets never arrived and how long the others took.
TEST(ToolDemo, SummaryNamesBadInputAndLostPackets) {
    ScratchFolder folder;
    const std::string sentHeader = "serial,stored,sent_us,kind,x,y,pressure,tilt_x,tilt_y,buttons,cursor\n";
    const std::string receivedHeader = "ms,event,serial,received_us\n";
    std::wstring sent = folder.write(L"sent.csv", sentHeader + "1,1,1000,report,1,2,3,0,0,1,1\n"
                                                               ",0,1500,report,1,2,3,0,0,1,1\n"
                                                               "2,1,2000,report,1,2,3,0,0,1,1\n"
                                                               "3,1,3000,timeout,1,2,0,0,0,1,1\n");
    std::wstring received = folder.write(L"received.csv", receivedHeader + "1,WT_PACKET,,1\n"
                                                                           "1,packet,1,1500\n"
                                                                           "3,packet,3,3100\n");
    ToolRun run = runTool(L"wtsummary.exe", {L"--sent", sent, L"--received", received});
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_NE(run.output.find("summary: reports=3 packets=3 received=2 lost=1 latency p50=0.100 ms p99=0.500 ms"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("lost serials: 2"), std::string::npos) << run.output;

    std::wstring badSent = folder.write(L"bad-sent.csv", sentHeader + "1,1,1000,report,1,2,3,0,0,1,1\n"
                                                                      "2,1,20x0,report,1,2,3,0,0,1,1\n"
                                                                      "3,1,3000,report,1,2,3\n"
                                                                      "4,1,4000,hover,1,2,3,0,0,1,1\n");
    std::wstring badReceived = folder.write(L"bad-received.csv", "ms,event,serial\n1,packet,1\n");
    struct Case {
        std::vector<std::wstring> args;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {{L"--sent", folder.file(L"missing.csv"), L"--received", received}, {"cannot read", "missing.csv"}},
        {{L"--sent", badSent, L"--received", received},
         {"bad-sent.csv:3: stored or sent_us is not a number", "bad-sent.csv:4: expected 11 fields, found 7",
          "bad-sent.csv:5: kind is neither report nor timeout"}},
        {{L"--sent", sent, L"--received", badReceived},
         {"bad-received.csv:1: the header line lacks the column received_us"}},
        {{L"--sent", sent}, {"give --sent and --received"}},
    };
    for (const Case& c : cases) {
        ToolRun bad = runTool(L"wtsummary.exe", c.args);
        EXPECT_EQ(bad.exitCode, 2u) << bad.output;
        for (const std::string& says : c.says) EXPECT_NE(bad.output.find(says), std::string::npos) << says << "\n" << bad.output;
    }
}

// The demo's built-in session into a client of the classic example
// programs' kind, which reads its buttons as changes: one press and one
// release of the tip for each stroke, the eraser's included, at the packets
// of the report that first presses and of the one that lifts.
TEST(ToolDemo, ExampleStyleClientGetsOnePressAndOneReleaseForEachStroke) {
    ScratchFolder folder;
    const std::wstring sentPath = folder.file(L"sent.csv");
    ChildProcess simulator(L"wtdrivesim.exe", {L"--wait-context", L"30000", L"--sent", sentPath});
    ASSERT_FALSE(simulator.waitFor("waiting", 30000).empty()) << "the simulator did not start";
    ChildProcess client(L"tbnclient.exe", {});
    ASSERT_FALSE(client.waitFor("ready").empty()) << "the client did not open its context";
    // The client's output is read while the session plays, so that it never
    // waits on a full pipe and falls behind the ring.
    std::vector<std::string> changes;
    std::string simulatorOutput;
    for (bool ended = false; !ended;) {
        ended = WaitForSingleObject(simulator.handle(), 0) == WAIT_OBJECT_0;
        for (std::string line = client.readLine(20); !line.empty(); line = client.readLine(20))
            if (line.rfind("press", 0) == 0 || line.rfind("release", 0) == 0) changes.push_back(line);
        for (std::string line = simulator.readLine(1); !line.empty(); line = simulator.readLine(1))
            simulatorOutput += line + "\n";
    }
    client.writeLine("sync 1");
    for (std::string line = client.readLine(); !line.empty() && line != "sync 1"; line = client.readLine())
        if (line.rfind("press", 0) == 0 || line.rfind("release", 0) == 0) changes.push_back(line);
    client.writeLine("quit");
    ASSERT_EQ(simulator.wait(5000), 0u) << simulatorOutput;
    const long long strokes = valueAfter(simulatorOutput, "strokes");
    EXPECT_EQ(strokes, 4) << simulatorOutput;

    std::vector<std::string> expected;
    bool down = false;
    for (auto& row : csvRows(readWholeFile(sentPath))) {
        const bool tip = (std::atoi(row["buttons"].c_str()) & 1) != 0;
        if (tip != down) expected.push_back((tip ? "press 0 " : "release 0 ") + row["serial"]);
        down = tip;
    }
    EXPECT_EQ(expected.size(), static_cast<size_t>(2 * strokes));
    EXPECT_EQ(changes, expected);
}
