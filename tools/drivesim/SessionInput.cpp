/*
 * Turns a CSV recording, a stroke log or a few built-in shapes into a Session of timed strokes.
 * Both readers pull lines through nextCleanLine, check numbers with readInteger and pass good
 * samples to a SessionBuilder, while rejected lines go to Problems and reading goes on. Play time
 * is worked out as samples are added, so timeMs counts from the start of the session and not from
 * the file's own clock. The builder hands over a stroke only when it is ended, which is why the
 * readers and defaultSession call finish() last.
 */
#include "drivesim/SessionInput.h"

#include "common/LineReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace WT {

namespace {

// Bad lines past this number are still counted, but not printed one by one.
constexpr size_t problemsShown = 20;
// Bounds the cursor field of a CSV line to 0..11 and keeps the default session's cursor + 1 within
// the same range.
constexpr uint32_t cursorCount = 12;
// Play time put between two strokes where the input gives no usable pause.
constexpr double strokePauseMs = 150.0;

std::string trim(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = text.find_last_not_of(" \t");
    return text.substr(b, e - b + 1);
}

// Empty parts are kept: "a,,b" gives three parts, a trailing separator gives an empty last one,
// and an empty text gives one empty part. The result therefore has at least one element, and
// callers may read the first without a check.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        parts.push_back(trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// A whole decimal integer in [low, high]; an explanation otherwise.
bool readInteger(const std::string& text, const char* name, int64_t low, int64_t high, int64_t& value,
                 std::string& why) {
    // One leading sign is accepted, so "+5" reads as 5, while a sign alone is refused just below.
    // The output value is written only on success; after a failure the caller's default is still
    // in it.
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) {
        why = std::string(name) + (text.empty() ? " is missing" : " is not a number: \"" + text + "\"");
        return false;
    }
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') {
            why = std::string(name) + " is not a whole number: \"" + text + "\"";
            return false;
        }
        // Checked before the multiplication: any n that passes leaves room for n * 10 + 9, so the
        // next digit cannot overflow.
        if (n > (INT64_MAX - 9) / 10) {
            why = std::string(name) + " is out of range: " + text;
            return false;
        }
        n = n * 10 + (c - '0');
    }
    if (negative) n = -n;
    if (n < low || n > high) {
        why = std::string(name) + " " + std::to_string(n) + " is outside " + std::to_string(low) + ".." +
              std::to_string(high);
        return false;
    }
    value = n;
    return true;
}

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise be
// negative and count as control bytes. Tabs are let through because trim removes them around
// fields.
bool hasControlBytes(const std::string& line) {
    for (char c : line)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return true;
    return false;
}

// The casts narrow without a check, so the values must already be in range: the readers bound them
// through readInteger, and tilt has to fit -128..127.
PenReport makeReport(int64_t x, int64_t y, int64_t pressure, int64_t tiltX, int64_t tiltY, int64_t buttons) {
    PenReport report{};
    report.x = static_cast<uint32_t>(x);
    report.y = static_cast<uint32_t>(y);
    report.pressure = static_cast<uint32_t>(pressure);
    report.tiltX = static_cast<int8_t>(tiltX);
    report.tiltY = static_cast<int8_t>(tiltY);
    report.buttons = static_cast<uint8_t>(buttons);
    return report;
}

// Adds one sample, closing the current stroke first when asked to.
class SessionBuilder {
public:
    explicit SessionBuilder(Session& session) : session_(session) {}
    bool full() const { return session_.reports >= maxReports; }
    // An empty stroke is not stored, so calling this twice, or for several blank lines in a row,
    // adds nothing. The clear() gives the moved-from vector a known empty state before the next
    // add().
    void endStroke() {
        if (!current_.empty()) session_.strokes.push_back(std::move(current_));
        current_.clear();
    }
    void add(double timeMs, const PenReport& report, uint32_t cursor) {
        current_.push_back({timeMs, report, cursor});
        ++session_.reports;
    }
    void finish() { endStroke(); }

private:
    Session& session_;
    Stroke current_;
};

// The next line that is neither too long nor holds control bytes, trimmed,
// with its number; the others are named as problems and skipped.
bool nextCleanLine(LineReader& reader, Problems& problems, std::string& text, size_t& n) {
    std::string line;
    bool tooLong = false;
    while (reader.next(line, tooLong)) {
        // Set for skipped lines too, so a problem is reported under its own line number.
        n = reader.number();
        if (tooLong) {
            problems.at(n, "line longer than " + std::to_string(maxLineLength) + " characters");
            continue;
        }
        if (hasControlBytes(line)) {
            problems.at(n, "control characters in the line");
            continue;
        }
        // May be empty. The callers differ on that: a blank line ends a stroke in a CSV file and
        // is ignored in a stroke log.
        text = trim(line);
        return true;
    }
    return false;
}

// One data line of a CSV session: time,x,y,pressure[,tilt_x,tilt_y[,buttons[,cursor]]].
struct CsvReport {
    int64_t time = 0;
    PenReport report{};
    uint32_t cursor = 0;
};

bool readCsvReport(const std::vector<std::string>& fields, const TabletLimits& limits, uint32_t cursor,
                   CsvReport& line, std::string& why) {
    if (fields.size() < 4 || fields.size() > 8) {
        why = "expected 4 to 8 fields (time,x,y,pressure[,tilt_x,tilt_y[,buttons[,cursor]]]), found " +
              std::to_string(fields.size());
        return false;
    }
    // Fields left out keep these values: no tilt, no buttons, and the cursor the caller chose.
    int64_t time = 0, x = 0, y = 0, pressure = 0, tiltX = 0, tiltY = 0, buttons = 0, csr = cursor;
    // The chain stops at the first failure, so the reason names the leftmost bad field, and each
    // size test guards the index after it. A field that is present but empty is an error, not a
    // default: "0,5,5,100," has five fields and fails with "tilt_x is missing".
    bool good = readInteger(fields[0], "time", 0, INT64_C(1) << 50, time, why) &&
                readInteger(fields[1], "x", 0, limits.maxX, x, why) &&
                readInteger(fields[2], "y", 0, limits.maxY, y, why) &&
                readInteger(fields[3], "pressure", 0, limits.maxPressure, pressure, why) &&
                (fields.size() < 5 || readInteger(fields[4], "tilt_x", -128, 127, tiltX, why)) &&
                (fields.size() < 6 || readInteger(fields[5], "tilt_y", -128, 127, tiltY, why)) &&
                (fields.size() < 7 || readInteger(fields[6], "buttons", 0, 255, buttons, why)) &&
                (fields.size() < 8 || readInteger(fields[7], "cursor", 0, cursorCount - 1, csr, why));
    if (good && fields.size() == 5) {
        good = false;
        why = "tilt_x without tilt_y";
    }
    if (!good) return false;
    // Reached only when the whole line is good, so a rejected line leaves the result untouched.
    line.time = time;
    line.report = makeReport(x, y, pressure, tiltX, tiltY, buttons);
    line.cursor = static_cast<uint32_t>(csr);
    return true;
}

} // namespace

// Counts first, then prints: with 25 bad lines the first 20 are shown and finish() mentions the
// other 5.
void Problems::at(size_t line, const std::string& what) {
    if (++count_ <= problemsShown) std::fwprintf(stderr, L"%ls:%zu: %hs; line skipped\n", source_.c_str(), line, what.c_str());
}

void Problems::finish() const {
    if (count_ > problemsShown)
        std::fwprintf(stderr, L"%ls: %zu more bad lines not shown\n", source_.c_str(), count_ - problemsShown);
}

// False means only that the file could not be opened. Bad lines do not fail the read; their number
// ends up in session.badLines.
bool readCsvSession(const std::wstring& path, const TabletLimits& limits, uint32_t cursor, double gapMs,
                    Session& session, Problems& problems) {
    LineReader reader(path, maxLineLength);
    if (!reader.open()) return false;
    SessionBuilder builder(session);
    bool seenData = false;
    bool havePrevious = false;
    int64_t previousTime = 0;
    double playTime = 0;
    std::string text;
    size_t n = 0;
    while (nextCleanLine(reader, problems, text, n)) {
        if (text.empty()) {
            builder.endStroke();
            continue;
        }
        if (text[0] == '#') continue;
        std::vector<std::string> fields = split(text, ',');
        if (!seenData) {
            // Only the first line that is neither blank nor a comment may be a header.
            // "Time_ms,x,y" there is skipped without being counted as bad; further down it would
            // be a bad line.
            seenData = true;
            std::string first = fields[0];
            std::transform(first.begin(), first.end(), first.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
            if (first.rfind("time", 0) == 0) continue;  // the header line
        }
        CsvReport line;
        std::string why;
        if (!readCsvReport(fields, limits, cursor, line, why)) {
            problems.at(n, why);
            continue;
        }
        // Tested only once a further good line has been read, so an input with exactly maxReports
        // good lines is not marked as truncated.
        if (builder.full()) {
            session.truncated = true;
            break;
        }
        if (havePrevious) {
            // With gapMs 200, file times 0, 5, 300 play at 0, 5 and 155: the pause of 295 ends the
            // stroke and becomes 150. A clock that goes back is treated alike, so play time never
            // decreases.
            if (line.time < previousTime || static_cast<double>(line.time - previousTime) > gapMs) {
                builder.endStroke();
                playTime += strokePauseMs;
            } else {
                // The cap matters only when gapMs is above maxPauseMs: with a gap of 5000, a pause
                // of 3000 stays inside the stroke and plays as 1000. After a blank line the file's
                // own pause is kept in this way too.
                playTime += std::min(static_cast<double>(line.time - previousTime), maxPauseMs);
            }
        }
        havePrevious = true;
        previousTime = line.time;
        builder.add(playTime, line.report, line.cursor);
    }
    // Also reached after stopping at the limit, so the samples of the unfinished stroke are kept.
    builder.finish();
    session.badLines = problems.count();
    problems.finish();
    return true;
}

bool readStrokeLog(const std::wstring& path, const TabletLimits& limits, uint32_t cursor, bool shaped,
                   Session& session, Problems& problems) {
    LineReader reader(path, maxLineLength);
    if (!reader.open()) return false;
    SessionBuilder builder(session);
    // The log lines carry no time, so samples are spaced evenly: 5 ms apart at 200 reports per
    // second. A rate of 0 is taken as 1 to avoid dividing by zero.
    const double step = 1000.0 / std::max<uint32_t>(limits.reportRate, 1);
    double playTime = 0;
    bool inBlock = false;
    size_t blockLine = 0;
    // An announced count of -1 means the begin line gave no usable one, and no comparison is made.
    int64_t announced = -1, found = 0;
    auto closeBlock = [&](size_t line) {
        // Only good lines are counted as found, so a skipped line inside the block shows up here
        // as well. The mismatch is a note: the points are kept and badLines does not change.
        if (announced >= 0 && announced != found)
            std::fwprintf(stderr, L"%ls:%zu: the stroke announces %lld points but holds %lld\n", problems.source().c_str(),
                          line, static_cast<long long>(announced), static_cast<long long>(found));
        builder.endStroke();
        playTime += strokePauseMs;
        inBlock = false;
    };
    std::string text;
    size_t n = 0;
    while (nextCleanLine(reader, problems, text, n)) {
        if (text.empty()) continue;
        if (text.rfind("//{{BEGIN_STROKE(", 0) == 0) {
            // A missing end line does not lose the stroke: what was read so far is closed as a
            // stroke of its own. This has to come before the counts are reset, since closeBlock
            // compares them.
            if (inBlock) {
                std::fwprintf(stderr, L"%ls:%zu: the stroke begun at line %zu has no end line\n",
                              problems.source().c_str(), n, blockLine);
                closeBlock(n);
            }
            inBlock = true;
            blockLine = n;
            found = 0;
            announced = -1;
            size_t at = text.find("points=");
            std::string why;
            if (at != std::string::npos) {
                size_t end = text.find(')', at);
                // The 7 is the length of "points=". From "points=42)" this reads "42"; without a
                // closing bracket it takes the rest of the line. An unreadable count is dropped
                // silently and only turns the comparison off.
                if (!readInteger(text.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7),
                                 "points", 0, INT32_MAX, announced, why))
                    announced = -1;
            }
            continue;
        }
        if (text.rfind("//}}END_STROKE", 0) == 0) {
            if (!inBlock)
                problems.at(n, "end line without a stroke");
            else
                closeBlock(n);
            continue;
        }
        if (!inBlock) {
            problems.at(n, "not inside a stroke block");
            continue;
        }
        std::vector<std::string> fields = split(text, ',');
        static const char* const keys[] = {"x", "y", "ps", "ps0"};
        int64_t values[4] = {};
        std::string why;
        bool good = fields.size() == 4;
        if (!good) why = "expected \"x=.., y=.., ps=.., ps0=..\"";
        const int64_t highs[4] = {limits.maxX, limits.maxY, limits.maxPressure, limits.maxPressure};
        for (size_t i = 0; good && i < 4; ++i) {
            // The equals sign belongs to the key, so "ps0=5" is not taken for "ps". Fields must
            // come in this order; a space after the sign is accepted, one before it is not.
            std::string key = std::string(keys[i]) + "=";
            if (fields[i].rfind(key, 0) != 0) {
                good = false;
                why = "expected " + key + " as field " + std::to_string(i + 1);
                break;
            }
            // Both pressures must be in range, although only the one picked by `shaped` is used.
            good = readInteger(trim(fields[i].substr(key.size())), keys[i], 0, highs[i], values[i], why);
        }
        if (!good) {
            problems.at(n, why);
            continue;
        }
        if (builder.full()) {
            session.truncated = true;
            break;
        }
        ++found;
        builder.add(playTime, makeReport(values[0], values[1], shaped ? values[2] : values[3], 0, 0, 0), cursor);
        playTime += step;
    }
    // After stopping at the report limit the rest of the block was not read, so a missing end line
    // or a wrong count would be a false complaint; finish() below stores the partial stroke.
    if (inBlock && !session.truncated) {
        std::fwprintf(stderr, L"%ls:%zu: the stroke begun at line %zu has no end line\n", problems.source().c_str(),
                      reader.number(), blockLine);
        closeBlock(reader.number());
    }
    builder.finish();
    session.badLines = problems.count();
    problems.finish();
    return true;
}

namespace {

// A point of a built-in stroke, independent of the tablet. addStroke scales place and pressure to
// the limits; tilt is only rounded, so it must already fit the report.
struct Point {
    double x, y;      // 0..1 of the tablet's width and height
    double pressure;  // 0..1; 0 hovers
    double tiltX, tiltY;
};

// Hover in, draw `path` (t from 0 to 1), lift, hover out.
template <class Path>
void addStroke(SessionBuilder& builder, const TabletLimits& limits, uint32_t cursor, double& time, int points,
               Path path) {
    const double step = 1000.0 / std::max<uint32_t>(limits.reportRate, 1);
    auto put = [&](const Point& p) {
        auto clamp01 = [](double v) { return std::min(1.0, std::max(0.0, v)); };
        int64_t x = std::llround(clamp01(p.x) * limits.maxX);
        int64_t y = std::llround(clamp01(p.y) * limits.maxY);
        int64_t pressure = std::llround(clamp01(p.pressure) * limits.maxPressure);
        // Rounding must not turn a light touch into hovering: with two pressure levels the maximum
        // is 1, and 0.05 would round to 0 and break the contact.
        if (p.pressure > 0 && pressure == 0) pressure = 1;
        builder.add(time, makeReport(x, y, pressure, std::lround(p.tiltX), std::lround(p.tiltY), 0), cursor);
        time += step;
    };
    Point first = path(0.0), last = path(1.0);
    // Approaches from 0.012, 0.008 and 0.004 of the height before the first point, without
    // pressure.
    for (int i = 3; i >= 1; --i) put({first.x, first.y - 0.004 * i, 0, first.tiltX, first.tiltY});
    // Both ends are included, so 120 points give 121 samples, and 127 with the hovering ones. The
    // count must be at least 1, as it is the divisor.
    for (int i = 0; i <= points; ++i) put(path(static_cast<double>(i) / points));
    // The first report without pressure stays at the last point, so the lift itself does not move
    // the pen.
    put({last.x, last.y, 0, last.tiltX, last.tiltY});
    for (int i = 1; i <= 2; ++i) put({last.x, last.y - 0.004 * i, 0, last.tiltX, last.tiltY});
    builder.endStroke();
    // The caller's clock is advanced by reference, so the next stroke follows after the pause.
    time += strokePauseMs;
}

} // namespace

Session defaultSession(const TabletLimits& limits, uint32_t cursor) {
    const double pi = 3.14159265358979323846;
    Session session;
    SessionBuilder builder(session);
    double time = 0;
    // Keeps circles round on a tablet that is not square.
    const double aspect = limits.maxY ? static_cast<double>(limits.maxX) / limits.maxY : 1.0;
    // A straight line that swells and tapers, the pen leaning from left to right.
    addStroke(builder, limits, cursor, time, 120, [&](double t) {
        // Pressure goes from 0.05 up to 1.0 at the middle and back; the small base keeps the pen
        // in contact at both ends.
        return Point{0.1 + 0.8 * t, 0.18, 0.05 + 0.95 * std::sin(pi * t), -30 + 60 * t, 10};
    });
    // A circle pressed harder as it goes round.
    addStroke(builder, limits, cursor, time, 150, [&](double t) {
        double a = 2 * pi * t;
        // On a 21600 x 13500 tablet the aspect is 1.6: 0.16 of the width and 0.256 of the height
        // are both 3456 units.
        return Point{0.28 + 0.16 * std::cos(a), 0.55 + 0.16 * aspect * std::sin(a), 0.1 + 0.9 * t, 0, 0};
    });
    // A wave that fades out.
    addStroke(builder, limits, cursor, time, 120, [&](double t) {
        // Two full waves, with pressure falling from 1.0 to 0.1 and so not reaching a hover.
        return Point{0.52 + 0.38 * t, 0.55 + 0.12 * std::sin(4 * pi * t), 1.0 - 0.9 * t, 20, -20};
    });
    // A zigzag with the eraser end.
    addStroke(builder, limits, cursor + 1 < cursorCount ? cursor + 1 : cursor, time, 80, [&](double t) {
        // The phase runs from 0 to 2 three times and is folded at 1, which makes three peaks: at t
        // = 0.25 it is 1.5, folded to 0.5.
        double phase = std::fmod(t * 6, 2.0);
        return Point{0.15 + 0.7 * t, 0.82 + 0.06 * (phase < 1 ? phase : 2 - phase), 0.6, 0, 0};
    });
    builder.finish();
    return session;
}

} // namespace WT
