// The pen sessions the simulator plays: read from a CSV file, from a
// recorded "stroke.log", or the built-in default session. Every reader
// checks each line and skips bad ones, naming them by line number.
#pragma once

#include "shared/PenReport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace WT {

struct TabletLimits {
    uint32_t maxX;
    uint32_t maxY;
    uint32_t maxPressure;
    uint32_t reportRate;
};

struct Sample {
    double timeMs;  // when to hand it over, from the start of the session
    PenReport report;
    uint32_t cursor;
};

// One proximity period: the pen comes near, maybe draws, and leaves.
using Stroke = std::vector<Sample>;

struct Session {
    std::vector<Stroke> strokes;
    size_t reports = 0;
    size_t badLines = 0;
    bool truncated = false;  // stopped at the report limit
};

// Collects the complaints about an input file; prints the first few.
class Problems {
public:
    explicit Problems(std::wstring source) : source_(std::move(source)) {}
    void at(size_t line, const std::string& what);
    size_t count() const { return count_; }
    const std::wstring& source() const { return source_; }
    void finish() const;

private:
    std::wstring source_;
    size_t count_ = 0;
};

// Longest input line taken; longer lines are bad lines.
constexpr size_t maxLineLength = 1024;
// Most reports held in memory; the rest of a longer input is not played.
constexpr size_t maxReports = 5000000;
// A pause in a file longer than this is shortened to it when playing.
constexpr double maxPauseMs = 1000.0;

// CSV: time_ms,x,y,pressure[,tilt_x,tilt_y[,buttons[,cursor]]]. A blank
// line, time going back, or a pause longer than gapMs ends a stroke.
bool readCsvSession(const std::wstring& path, const TabletLimits& limits, uint32_t cursor, double gapMs,
                    Session& session, Problems& problems);

// Blocks of "x=.., y=.., ps=.., ps0=.." lines as the recorder writes them;
// each block is one stroke, played at the report rate. The pressure taken is
// ps0 (as the driver reported it) or, with `shaped`, ps.
bool readStrokeLog(const std::wstring& path, const TabletLimits& limits, uint32_t cursor, bool shaped,
                   Session& session, Problems& problems);

// A few recognisable strokes with pressure ramps, scaled to the tablet.
Session defaultSession(const TabletLimits& limits, uint32_t cursor);

} // namespace WT
