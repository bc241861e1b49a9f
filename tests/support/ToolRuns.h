// Runs the driver simulator, the probe and the summary as real processes and
// reads what they leave: their output and exit codes, the probe's CSV and
// picture, the simulator's sent file.
#pragma once

#include "support/ChildProcess.h"
#include "support/StrokeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace WT {

// The exit code starts as STILL_ACTIVE, so a run that never got its result is not taken for one
// that ended with 0.
struct ToolRun {
    std::string output;
    DWORD exitCode = STILL_ACTIVE;
};

// Everything the process writes until it ends.
inline ToolRun finish(ChildProcess& process, DWORD timeoutMs = 60000) {
    // Collects the output line by line, each with "\n" put back, until the process has ended and
    // no line is left. A read that brings nothing adds nothing, so blank lines do not show up in
    // the result.
    ToolRun run;
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // Asked before the read, not after it: a process can write its last line and end while the
        // read waits. An empty read then ends the loop only if the process was already over when
        // the read began.
        bool ended = WaitForSingleObject(process.handle(), 0) == WAIT_OBJECT_0;
        std::string line = process.readLine(50);
        if (!line.empty()) {
            run.output += line + "\n";
            continue;
        }
        // The deadline is looked at only after an empty read, so lines that are already there are
        // still taken.
        if (ended || GetTickCount64() >= deadline) break;
    }
    run.exitCode = process.wait(5000);
    return run;
}

inline ToolRun runTool(const std::wstring& program, const std::vector<std::wstring>& args) {
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return nothing.
    ChildProcess process(program, args);
    EXPECT_TRUE(process.started());
    return finish(process);
}

inline std::vector<std::string> splitCsv(const std::string& line) {
    // Splits at every comma and knows no quotes. "a,,b" gives three fields with an empty one in
    // the middle; an empty line gives none.
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    // getline reports no field after a closing comma, so "a,b," would give two fields; the third,
    // empty one is added here.
    if (!line.empty() && line.back() == ',') fields.push_back("");
    return fields;
}

// The lines of a CSV as maps from its header's column names.
inline std::vector<std::map<std::string, std::string>> csvRows(const std::string& text) {
    std::vector<std::map<std::string, std::string>> rows;
    std::stringstream in(text);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> names = splitCsv(line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields = splitCsv(line);
        // Skips blank lines and lines cut short. The sizes are then equal, which keeps fields[i]
        // in range below.
        if (fields.size() != names.size()) continue;
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < names.size(); ++i) row[names[i]] = fields[i];
        rows.push_back(std::move(row));
    }
    return rows;
}

// ProbeRecord fills this by position, so the order of the members must match the order of its
// values.
struct RecordedPacket {
    uint32_t serial, cursor, buttons, pressure;
    int32_t x, y, azimuth, altitude;
    unsigned long long receivedUs;
};

struct RecordedMessage {
    std::string name;
    long long wParam, lParam;
};

// The probe's CSV, split into its packets and its messages.
struct ProbeRecord {
    std::vector<RecordedPacket> packets;
    std::vector<RecordedMessage> messages;

    // Any event other than "packet" becomes a message under the event's name.
    explicit ProbeRecord(const std::string& text) {
        for (auto& row : csvRows(text)) {
            // A column that is missing or empty reads as 0: operator[] adds an empty string, and
            // atoll makes 0 of it.
            auto number = [&](const char* name) { return std::atoll(row[name].c_str()); };
            if (row["event"] == "packet")
                packets.push_back({uint32_t(number("serial")), uint32_t(number("cursor")), uint32_t(number("buttons")),
                                   uint32_t(number("normal_pressure")), int32_t(number("x")), int32_t(number("y")),
                                   int32_t(number("azimuth")), int32_t(number("altitude")),
                                   std::strtoull(row["received_us"].c_str(), nullptr, 10)});
            else
                messages.push_back({row["event"], number("wparam"), number("lparam")});
        }
    }
    size_t count(const std::string& name, long long lParam) const {
        size_t n = 0;
        for (const RecordedMessage& m : messages) n += m.name == name && m.lParam == lParam;
        return n;
    }
};

// A number after "key=" in the output, or -1.
inline long long valueAfter(const std::string& output, const std::string& key) {
    // For "packets=12" and the key "packets" this reads from the character after "=", which gives
    // 12. The first match counts.
    size_t at = output.find(key + "=");
    return at == std::string::npos ? -1 : std::atoll(output.c_str() + at + key.size() + 1);
}

// The simulator waits for the probe's context, the probe records until idle.
struct ToolSession {
    // The files' contents are copied in here, so they can be examined after the folder has removed
    // the files.
    ToolRun simulator, probe;
    std::string csv, png, sent;
    std::wstring csvPath, pngPath, sentPath;
};

inline ToolSession playIntoProbe(ScratchFolder& folder, std::vector<std::wstring> simulatorArgs,
                                 std::vector<std::wstring> probeArgs = {}, const std::wstring& name = L"probe") {
    ToolSession session;
    // These calls create nothing: they build the paths and note them for removal. A different name
    // for each session keeps the files of several sessions in one folder apart.
    session.csvPath = folder.file(name + L".csv");
    session.pngPath = folder.file(name + L".png");
    session.sentPath = folder.file(name + L"-sent.csv");
    simulatorArgs.insert(simulatorArgs.end(), {L"--wait-context", L"30000", L"--sent", session.sentPath});
    ChildProcess simulator(L"wtdrivesim.exe", simulatorArgs);
    // The probe must not start before this line has come, or its context could be there before the
    // simulator waits for one.
    EXPECT_FALSE(simulator.waitFor("waiting", 30000).empty()) << "the simulator did not start";
    std::vector<std::wstring> args = {L"record", L"--csv", session.csvPath, L"--png", session.pngPath,
                                      L"--idle", L"1500", L"--duration", L"30000"};
    args.insert(args.end(), probeArgs.begin(), probeArgs.end());
    ChildProcess probe(L"wtprobe.exe", args);
    session.probe = finish(probe);
    session.simulator = finish(simulator);
    // Read after both processes have been waited for, so that the files are complete.
    session.csv = readWholeFile(session.csvPath);
    session.png = readWholeFile(session.pngPath);
    session.sent = readWholeFile(session.sentPath);
    return session;
}

inline uint32_t bigEndian(const std::string& bytes, size_t at) {
    // PNG stores its numbers with the highest byte first: 00 00 03 C0 gives 960. The cast to
    // unsigned char keeps a byte of 80 or more from being sign-extended over the higher bits. The
    // caller must see to it that four bytes follow from the given place.
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

} // namespace WT
