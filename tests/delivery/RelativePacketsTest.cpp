// Fields asked for as changes (lcPktMode), read in this process from a driver
// in another one. The oracle is an absolute context given the same reports:
// a field asked for as a change must be the change of what that context read,
// packet by packet along the stream, however the application reads it.
#include "contexts/ContextApi.h"
#include "delivery/PacketFunctions.h"
#include "frame/TextUtil.h"
#include "info/WTInfo.h"
#include "shared/LoopArray.h"
#include "support/ChildProcess.h"
#include "support/EnvironmentNotReady.h"
#include "support/PacketRecord.h"
#include "support/TestOwners.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace WT;

namespace {

using Bytes = std::vector<unsigned char>;
using Words = std::array<uint32_t, 18>;

constexpr uint32_t everyField = 0x3FFF;
// The fields that have a relative mode; every other bit of lcPktMode means nothing.
constexpr uint32_t changeFields = PK_BUTTONS | PK_X | PK_Y | PK_Z | PK_NORMAL_PRESSURE | PK_TANGENT_PRESSURE;

// The words of a stored packet, in their order.
enum : size_t { wContext = 0, wStatus, wTime, wChanged, wSerial, wCursor, wButtons, wX, wY, wZ, wNormal, wTangent };

constexpr uint32_t down(uint32_t button) { return (TBN_DOWN << 16) | button; }
constexpr uint32_t up(uint32_t button) { return (TBN_UP << 16) | button; }
constexpr uint32_t noChange = TBN_NONE;

// What happens next in a session: a report, the driver's time-out, a new
// cursor, or something that makes the context start its comparisons afresh.
struct Step {
    enum Kind { put, timeout, cursor, otherOnTop, otherInFront, set, emptied } kind;
    int32_t x = 0, y = 0;
    uint32_t pressure = 0, buttons = 0;
};
Step put(int32_t x, int32_t y, uint32_t pressure, uint32_t buttons) { return {Step::put, x, y, pressure, buttons}; }
Step timeOut() { return {Step::timeout}; }
Step cursor(int32_t n) { return {Step::cursor, n}; }

// A packet as the session's context must see it in absolute mode, and its
// buttons as changes.
struct Expected {
    uint32_t mask, change;
    int32_t x, y;
    uint32_t pressure, cursor;
};

struct SessionRow {
    Step step;
    std::vector<Expected> packets;
};

// The tablet is 10000 x 10000; the contexts map it onto 2000 x 1000 with y
// flipped: x / 5 and 1000 - y / 10, truncated. Tip, barrels and eraser, two
// buttons in one report, a cursor change that presses one and releases
// another, and time-outs with none and with two buttons down.
const std::vector<SessionRow> penSession = {
    {cursor(1), {}},
    {put(1004, 2500, 0, 0), {{0, noChange, 200, 750, 0, 1}}},
    {put(1006, 2503, 300, 1), {{1, down(0), 201, 750, 300, 1}}},
    {put(1500, 3000, 800, 1), {{1, noChange, 300, 700, 800, 1}}},
    {put(1600, 3100, 820, 3), {{3, down(1), 320, 690, 820, 1}}},
    {put(1700, 3250, 830, 3), {{3, noChange, 340, 675, 830, 1}}},
    {put(1800, 3300, 840, 1), {{1, up(1), 360, 670, 840, 1}}},
    {put(1850, 3350, 850, 5), {{5, down(2), 370, 665, 850, 1}}},
    {put(1900, 3400, 860, 1), {{1, up(2), 380, 660, 860, 1}}},
    {put(2000, 3500, 0, 0), {{0, up(0), 400, 650, 0, 1}}},
    {timeOut(), {{0, noChange, 400, 650, 0, 1}}},
    {put(2100, 3600, 0, 0), {{0, noChange, 420, 640, 0, 1}}},
    {put(2200, 3700, 500, 3), {{1, down(0), 440, 630, 500, 1}, {3, down(1), 440, 630, 500, 1}}},
    {put(2300, 3800, 600, 3), {{3, noChange, 460, 620, 600, 1}}},
    {put(2400, 3900, 0, 0), {{2, up(0), 480, 610, 0, 1}, {0, up(1), 480, 610, 0, 1}}},
    {put(2500, 4000, 700, 1), {{1, down(0), 500, 600, 700, 1}}},
    {put(2600, 4100, 0, 2), {{0, up(0), 520, 590, 0, 1}, {2, down(1), 520, 590, 0, 1}}},
    {cursor(2), {}},
    {put(2700, 4200, 900, 1), {{3, down(0), 540, 580, 900, 2}, {1, up(1), 540, 580, 900, 2}}},
    {put(2800, 4300, 950, 5), {{5, down(2), 560, 570, 950, 2}}},
    {timeOut(), {{4, up(0), 560, 570, 0, 2}, {0, up(2), 560, 570, 0, 2}}},
};

std::vector<Step> stepsOf(const std::vector<SessionRow>& rows) {
    std::vector<Step> steps;
    for (const SessionRow& row : rows) steps.push_back(row.step);
    return steps;
}

std::vector<Expected> packetsOf(const std::vector<SessionRow>& rows) {
    std::vector<Expected> packets;
    for (const SessionRow& row : rows) packets.insert(packets.end(), row.packets.begin(), row.packets.end());
    return packets;
}

// The pen session with the interruptions after one of its first reports,
// each of which stores one packet: after the fourth and the fifth the tip and
// the lower barrel are down, and the fifth keeps them, the sixth lets the
// barrel go.
std::vector<Step> interrupted(const std::vector<Step::Kind>& interruptions, size_t reports) {
    std::vector<Step> steps = stepsOf(penSession);
    for (auto kind = interruptions.rbegin(); kind != interruptions.rend(); ++kind)
        steps.insert(steps.begin() + 1 + static_cast<std::ptrdiff_t>(reports), Step{*kind});
    return steps;
}

// How a context maps: 0 for lcInExtX and lcInExtY leaves tablet units.
struct Mapping {
    int32_t inExt, outExtX, outExtY;
};
constexpr Mapping scaledAndFlipped{10000, 2000, 1000};

struct Shape {
    uint32_t pktData, pktMode;
    Mapping mapping = scaledAndFlipped;
};

// Where word w of a stored packet begins in a record of the layout.
size_t wordOffset(uint32_t pktData, size_t w) {
    size_t at = 0;
    for (size_t i = 0; i < w; ++i)
        if (pktData & pkBitOfWord[i]) at += i == 0 ? sizeof(HCTX) : 4;
    return at;
}

Bytes recordOf(uint32_t pktData, const Words& words) {
    uint32_t plain[18];
    std::copy(words.begin(), words.end(), plain);
    Bytes out;
    appendPacketRecord(out, pktData, plain);
    return out;
}

size_t recordSize(uint32_t pktData) { return recordOf(pktData, Words{}).size(); }

uint32_t wordOfRecord(uint32_t pktData, const Bytes& record, size_t w) {
    uint32_t value = 0;
    if (pktData & pkBitOfWord[w]) std::memcpy(&value, record.data() + wordOffset(pktData, w), 4);
    return value;
}

Words wordsOfRecord(uint32_t pktData, const Bytes& record) {
    Words words{};
    for (size_t w = 0; w < words.size(); ++w) words[w] = wordOfRecord(pktData, record, w);
    return words;
}

std::string hex(const Bytes& bytes) {
    std::string text;
    char part[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(part, sizeof part, "%02x", bytes[i]);
        text += part;
        if (i % 4 == 3) text += ' ';
    }
    return text;
}

// The tablet driver in a second process: this width's helper, or the other
// width's.
struct Driver {
    std::unique_ptr<ChildProcess> process;
    explicit Driver(const std::wstring& program = L"wthelper.exe")
        : process(std::make_unique<ChildProcess>(program, std::vector<std::wstring>{L"driver"})) {
        EXPECT_EQ(process->waitFor("init"), "init 1") << "the driver did not start";
    }
    ~Driver() { process->writeLine("quit"); }
    std::string send(const std::string& command) {
        process->writeLine(command);
        return process->readLine();
    }
};

// Another program with a context, started before ours.
struct OtherProgram {
    std::unique_ptr<ChildProcess> process = std::make_unique<ChildProcess>(
        L"wthelper.exe", std::vector<std::wstring>{L"app", L"other program"});
    OtherProgram() { EXPECT_FALSE(process->waitFor("opened").empty()) << "the other program did not open its context"; }
    ~OtherProgram() { process->writeLine("quit"); }
    std::string ask(const std::string& command, const std::string& answer) {
        process->writeLine(command);
        return process->waitFor(answer);
    }
};

// A packet taken out of the queue: where it is in the context's stream, and
// its record as the application got it.
struct Taken {
    size_t index;
    Bytes record;
};

// Our application: a foreground window of this process with a context.
class Painter {
public:
    explicit Painter(const Shape& shape) : shape_(shape), size_(recordSize(shape.pktData)) {
        window_ = UniqueWindow(testWindow(L"relative painter"));
        ShowWindow(window_.get(), SW_SHOW);
        bringToFront();
        // Nothing another test left may reach the new context.
        loopArray.clear();
        LOGCONTEXTW lc{};
        lstrcpynW(lc.lcName, L"relative painter", LC_NAMELEN);
        lc.lcOptions = CXO_MESSAGES;
        lc.lcMsgBase = WT_DEFBASE;
        lc.lcPktData = shape.pktData;
        lc.lcPktMode = shape.pktMode;
        lc.lcMoveMask = shape.pktData;
        lc.lcInExtX = lc.lcInExtY = shape.mapping.inExt;
        lc.lcOutExtX = shape.mapping.outExtX;
        lc.lcOutExtY = shape.mapping.outExtY;
        logContext_ = lc;
        context_ = UniqueContext(WTOpenW(window_.get(), &lc, TRUE));
        EXPECT_TRUE(context_) << "the context did not open";
    }

    HCTX context() const { return context_.get(); }
    const Shape& shape() const { return shape_; }
    const LOGCONTEXTW& logContext() const { return logContext_; }
    uint32_t handle() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(context_.get())); }
    void bringToFront() {
        SetForegroundWindow(window_.get());
        if (GetForegroundWindow() != window_.get()) throwNotReady("the test window cannot be brought to the front");
    }

    // The serial of each packet message so far, in the order of the stream.
    const std::vector<uint32_t>& serials() {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.hwnd == window_.get() && m.message == WT_DEFBASE + WT_PACKET_OFFSET) {
                EXPECT_EQ(static_cast<uint32_t>(m.lParam), handle());
                serials_.push_back(static_cast<uint32_t>(m.wParam));
            } else if (m.message < WT_DEFBASE || m.message > WT_DEFBASE + 7) {
                DispatchMessageW(&m);
            }
        }
        return serials_;
    }
    // The stream starts afresh: its next packet's serial is looked for from here.
    size_t restart() {
        searchFrom_ = serials().size();
        restarts_.insert(searchFrom_);
        return searchFrom_;
    }
    // WTPacketsGet with no buffer: what was queued is gone, and the serials
    // start again, but the stream goes on.
    void throwAway() {
        EXPECT_EQ(WTPacketsGet(context(), 500, nullptr), 0);
        searchFrom_ = serials().size();
    }
    const std::set<size_t>& restarts() const { return restarts_; }
    const std::vector<Taken>& taken() const { return taken_; }

    // The reading calls; each keeps what it took, and what it wrote beyond
    // the records it counted must be untouched.
    int get(int n) {
        Bytes buffer = fresh(n);
        const int got = WTPacketsGet(context(), n, buffer.data());
        keep(buffer, got, n);
        return got;
    }
    std::vector<Bytes> peek(int n) {
        Bytes buffer = fresh(n);
        const int got = WTPacketsPeek(context(), n, buffer.data());
        return split(buffer, got, n);
    }
    bool packet(uint32_t serial) {
        Bytes buffer = fresh(1);
        const BOOL ok = WTPacket(context(), serial, buffer.data());
        keep(buffer, ok ? 1 : 0, 1);
        return ok;
    }
    int dataGet(uint32_t first, uint32_t last, int n) {
        Bytes buffer = fresh(n);
        int count = -1;
        WTDataGet(context(), first, last, n, buffer.data(), &count);
        keep(buffer, count, n);
        return count;
    }
    std::vector<Bytes> dataPeek(uint32_t first, uint32_t last, int n) {
        Bytes buffer = fresh(n);
        int count = -1;
        WTDataPeek(context(), first, last, n, buffer.data(), &count);
        return split(buffer, count, n);
    }
    void getAll() {
        while (get(16) == 16) {
        }
    }

private:
    Bytes fresh(int n) const { return Bytes((static_cast<size_t>(n) + 1) * size_, 0xEE); }
    std::vector<Bytes> split(const Bytes& buffer, int got, int n) const {
        std::vector<Bytes> records;
        if (got < 0 || got > n) {
            ADD_FAILURE() << "a count of " << got << " for " << n << " packets";
            return records;
        }
        for (int i = 0; i < got; ++i)
            records.emplace_back(buffer.begin() + i * static_cast<std::ptrdiff_t>(size_),
                                 buffer.begin() + (i + 1) * static_cast<std::ptrdiff_t>(size_));
        for (size_t i = static_cast<size_t>(got) * size_; i < buffer.size(); ++i)
            if (buffer[i] != 0xEE) {
                ADD_FAILURE() << "written past the " << got << " packets counted, at byte " << i;
                break;
            }
        return records;
    }
    void keep(const Bytes& buffer, int got, int n) {
        for (Bytes& record : split(buffer, got, n)) take(std::move(record));
    }
    void take(Bytes record) {
        const uint32_t serial = wordOfRecord(shape_.pktData, record, wSerial);
        const std::vector<uint32_t>& all = serials();
        for (size_t i = searchFrom_; i < all.size(); ++i) {
            if (all[i] != serial) continue;
            taken_.push_back({i, std::move(record)});
            searchFrom_ = i + 1;
            return;
        }
        ADD_FAILURE() << "a packet of serial " << serial << " that is not next in the stream";
    }

    Shape shape_;
    size_t size_;
    UniqueWindow window_;
    UniqueContext context_;
    LOGCONTEXTW logContext_{};
    std::vector<uint32_t> serials_;
    size_t searchFrom_ = 0;
    std::set<size_t> restarts_{0};
    std::vector<Taken> taken_;
};

// How an application reads: after each report, and once the session is over.
struct Reading {
    const char* what;
    std::function<void(Painter&)> afterStep, atEnd;
    bool everyPacket; // it takes every packet of the stream
};

const Reading afterEachReport{"WTPacketsGet of one packet after each report", [](Painter& p) {
                                  while (p.get(1) == 1) {
                                  }
                              },
                              [](Painter&) {}, true};
const Reading atTheEnd{"WTPacketsGet of everything at the end", [](Painter&) {}, [](Painter& p) { p.getAll(); }, true};

// Plays the steps to the painter, which reads as told; every packet the
// driver stores must bring one packet message.
void play(Driver& driver, Painter& painter, const std::vector<Step>& steps, const Reading& reading,
          OtherProgram* other = nullptr) {
    char line[96];
    for (const Step& s : steps) {
        switch (s.kind) {
        case Step::put:
            std::snprintf(line, sizeof line, "put %ld %ld %lu 0 0 %lu", static_cast<long>(s.x), static_cast<long>(s.y),
                          static_cast<unsigned long>(s.pressure), static_cast<unsigned long>(s.buttons));
            EXPECT_EQ(driver.send(line), "put 2") << line;
            break;
        case Step::timeout:
            EXPECT_EQ(driver.send("timeout"), "timeout");
            break;
        case Step::cursor:
            EXPECT_EQ(driver.send("cursor " + std::to_string(s.x)), "cursor " + std::to_string(s.x));
            continue;
        case Step::otherOnTop:
            // Its context goes above ours; our next report raises ours again.
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->ask("top", "overlap"), "overlap 1");
            painter.restart();
            continue;
        case Step::otherInFront:
            // It takes a report in front, then we come back.
            ASSERT_NE(other, nullptr);
            if (other->ask("foreground", "foreground") != "foreground 1")
                throwNotReady("the other program's window cannot be brought to the front");
            EXPECT_EQ(driver.send("put 1750 3280 835 0 0 3"), "put 2");
            painter.bringToFront();
            painter.restart();
            continue;
        case Step::set: {
            painter.getAll();
            LOGCONTEXTW lc = painter.logContext();
            EXPECT_TRUE(WTSetW(painter.context(), &lc));
            painter.restart();
            continue;
        }
        case Step::emptied:
            // The newest packet thrown away is the one the next compares with.
            painter.throwAway();
            continue;
        }
        painter.serials();
        reading.afterStep(painter);
    }
    reading.atEnd(painter);
}

// A session as an absolute context of every field reads it, one packet after
// each report: the stored words of each packet of the stream.
std::vector<Words> absoluteStream(Driver& driver, const std::vector<Step>& steps, const Mapping& mapping,
                                  OtherProgram* other = nullptr) {
    Painter painter({everyField, 0, mapping});
    play(driver, painter, steps, afterEachReport, other);
    std::vector<Words> stream(painter.serials().size());
    std::vector<bool> seen(stream.size());
    for (const Taken& t : painter.taken()) {
        stream[t.index] = wordsOfRecord(everyField, t.record);
        seen[t.index] = true;
    }
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "the absolute context missed packet " << i;
    return stream;
}

// Buttons as changes: the one button whose state differs from the previous
// packet's mask, and whether it went down or up.
uint32_t buttonChange(uint32_t previous, uint32_t mask, size_t index) {
    const uint32_t changed = previous ^ mask;
    if (changed == 0) return noChange;
    if ((changed & (changed - 1)) != 0) {
        ADD_FAILURE() << "packet " << index << " changes buttons " << changed << " at once";
        return noChange;
    }
    const uint32_t button = static_cast<uint32_t>(__builtin_ctz(changed));
    return (mask & changed) ? down(button) : up(button);
}

// What the painter must have got for packet i of the stream: the absolute
// packet, with its own handle and serial, each field asked for as a change
// replaced by the change from packet i - 1 (from nothing pressed and no
// change where the stream starts afresh). Only the time is taken as it came.
Bytes expectedRecord(Painter& painter, const std::vector<Words>& absolute, const Taken& t) {
    const uint32_t pktData = painter.shape().pktData;
    Words words = absolute[t.index];
    words[wContext] = painter.handle();
    words[wSerial] = painter.serials()[t.index];
    words[wTime] = wordOfRecord(pktData, t.record, wTime);
    const bool fresh = painter.restarts().count(t.index) != 0;
    const Words& previous = fresh ? absolute[t.index] : absolute[t.index - 1];
    const uint32_t relative = painter.shape().pktMode & pktData & changeFields;
    if (relative & PK_BUTTONS) words[wButtons] = buttonChange(fresh ? 0 : previous[wButtons], words[wButtons], t.index);
    const std::pair<uint32_t, size_t> changes[] = {{PK_X, wX}, {PK_Y, wY}, {PK_Z, wZ},
                                                   {PK_NORMAL_PRESSURE, wNormal}, {PK_TANGENT_PRESSURE, wTangent}};
    for (const auto& [bit, w] : changes)
        if (relative & bit) words[w] = fresh ? 0 : words[w] - previous[w];
    return recordOf(pktData, words);
}

// Every packet the painter took is what it must be, each once and in order;
// `everyPacket`: none of the stream is missing.
void checkTaken(Painter& painter, const std::vector<Words>& absolute, bool everyPacket) {
    const size_t streamLength = painter.serials().size();
    std::string serialText;
    for (uint32_t s : painter.serials()) serialText += std::to_string(s) + " ";
    ASSERT_EQ(streamLength, absolute.size()) << "the session stored another number of packets than before: serials "
                                             << serialText;
    size_t next = 0;
    for (const Taken& t : painter.taken()) {
        SCOPED_TRACE("packet " + std::to_string(t.index) + " of the stream");
        EXPECT_GE(t.index, next) << "taken twice or out of order";
        next = t.index + 1;
        EXPECT_EQ(hex(t.record), hex(expectedRecord(painter, absolute, t)));
    }
    if (everyPacket) {
        EXPECT_EQ(painter.taken().size(), streamLength) << "packets of the stream were not read";
    }
    EXPECT_FALSE(painter.taken().empty());
}

} // namespace

// The hand-worked session: an absolute context sees each button's step at the
// report's place, and relative buttons name the button that went down or up,
// for the tip, the barrels, the eraser, two buttons in one report and the
// time-outs.
TEST(RelativePackets, ButtonChangesNameEachPressAndRelease) {
    Driver driver;
    const std::vector<Expected> expected = packetsOf(penSession);
    const std::vector<Words> absolute = absoluteStream(driver, stepsOf(penSession), scaledAndFlipped);
    ASSERT_EQ(absolute.size(), expected.size());
    for (const uint32_t mode : {0u, static_cast<uint32_t>(PK_BUTTONS)}) {
        Painter painter({everyField, mode});
        play(driver, painter, stepsOf(penSession), afterEachReport);
        ASSERT_EQ(painter.taken().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", packet " + std::to_string(i));
            const Expected& e = expected[i];
            const Words w = wordsOfRecord(everyField, painter.taken()[i].record);
            EXPECT_EQ(w[wSerial], static_cast<uint32_t>(i + 1)) << "serials run on, one for each packet";
            EXPECT_EQ(w[wButtons], mode ? e.change : e.mask);
            EXPECT_EQ(static_cast<int32_t>(w[wX]), e.x);
            EXPECT_EQ(static_cast<int32_t>(w[wY]), e.y);
            EXPECT_EQ(w[wNormal], e.pressure);
            EXPECT_EQ(w[wTangent], e.pressure);
            EXPECT_EQ(w[wZ], 0u);
            EXPECT_EQ(w[wCursor], e.cursor);
        }
        checkTaken(painter, absolute, true);
    }
}

// Each field asked for as a change, and only those: a bit of lcPktMode for a
// field with one mode, or for a field lcPktData does not ask for, changes
// nothing. WTGet gives lcPktMode back as it was given; the default contexts
// ask for no changes.
TEST(RelativePackets, EachFieldAskedForAsAChangeIsTheChangeFromThePreviousPacket) {
    const struct {
        const char* what;
        uint32_t pktData, pktMode;
    } cases[] = {
        {"buttons", everyField, PK_BUTTONS},
        {"x and y", everyField, PK_X | PK_Y},
        {"z and the pressures", everyField, PK_Z | PK_NORMAL_PRESSURE | PK_TANGENT_PRESSURE},
        {"every field that has a relative mode", everyField, changeFields},
        {"every bit", everyField, 0xFFFFFFFFu},
        {"only fields that have one mode", everyField, everyField & ~changeFields},
        {"changes asked for fields not in the packet", everyField & ~(PK_X | PK_BUTTONS | PK_TANGENT_PRESSURE),
         PK_X | PK_Y | PK_BUTTONS | PK_TANGENT_PRESSURE},
        {"a drawing program's fields, relative buttons and pressure", 0x15F7, PK_BUTTONS | PK_NORMAL_PRESSURE | PK_Z},
        {"buttons and y alone", PK_SERIAL_NUMBER | PK_BUTTONS | PK_Y, PK_BUTTONS | PK_Y},
    };
    Driver driver;
    const std::vector<Step> steps = stepsOf(penSession);
    const std::vector<Words> absolute = absoluteStream(driver, steps, scaledAndFlipped);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Painter painter({c.pktData, c.pktMode});
        LOGCONTEXTW got{};
        ASSERT_TRUE(WTGetW(painter.context(), &got));
        EXPECT_EQ(got.lcPktMode, c.pktMode);
        play(driver, painter, steps, atTheEnd);
        checkTaken(painter, absolute, true);
        ASSERT_TRUE(WTGetW(painter.context(), &got));
        EXPECT_EQ(got.lcPktMode, c.pktMode);
    }
    for (const UINT category : {WTI_DEFCONTEXT, WTI_DEFSYSCTX}) {
        LOGCONTEXTW lc{};
        lc.lcPktMode = 0xEEEEu;
        ASSERT_NE(WTInfoW(category, 0, &lc), 0u);
        EXPECT_EQ(lc.lcPktMode, 0u) << category;
    }
}

// Changes are those of what the context reads, in its own output units:
// through a mapping whose truncation differs from mapping the change, with y
// flipped or not, and in tablet units where a change passes the end of 32 bits.
TEST(RelativePackets, ChangesAreInTheContextsOutputUnits) {
    const std::vector<Step> wrapping = {put(-2147483647 - 1, 10, 100, 1), put(2147483647, 20, 90, 1),
                                        put(-2147483647 - 1, 5, 100, 1), put(-2147483647, -7, 110, 1), timeOut()};
    const struct {
        const char* what;
        Mapping mapping;
        std::vector<Step> steps;
    } cases[] = {
        {"scaled, y flipped", scaledAndFlipped, stepsOf(penSession)},
        {"scaled, y kept", {10000, 2000, -1000}, stepsOf(penSession)},
        {"scaled up", {10000, 30000, 70000}, stepsOf(penSession)},
        {"tablet units past 32 bits", {0, 0, 0}, wrapping},
    };
    Driver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Words> absolute = absoluteStream(driver, c.steps, c.mapping);
        Painter painter({everyField, changeFields, c.mapping});
        play(driver, painter, c.steps, afterEachReport);
        checkTaken(painter, absolute, true);
    }
    // The changes that wrap, worked out by hand.
    Painter painter({everyField, PK_X | PK_Y, {0, 0, 0}});
    play(driver, painter, wrapping, atTheEnd);
    std::vector<std::pair<uint32_t, uint32_t>> changes;
    for (const Taken& t : painter.taken())
        changes.emplace_back(wordOfRecord(everyField, t.record, wX), wordOfRecord(everyField, t.record, wY));
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {0, 0}, {0xFFFFFFFFu, 10}, {1, static_cast<uint32_t>(-15)}, {1, static_cast<uint32_t>(-12)}, {0, 0}};
    EXPECT_EQ(changes, expected);
}

namespace {

// The packets taken from `before` on are the ones peeked, byte for byte.
void expectTakenAsPeeked(const Painter& p, size_t before, const std::vector<Bytes>& peeked) {
    for (size_t i = 0; i < peeked.size() && before + i < p.taken().size(); ++i)
        EXPECT_EQ(hex(peeked[i]), hex(p.taken()[before + i].record)) << "peek and get differ";
}

// WTDataPeek of the whole queue, then WTDataGet of the same range.
void peekThenGetQueue(Painter& p) {
    UINT oldest = 0, newest = 0;
    if (!WTQueuePacketsEx(p.context(), &oldest, &newest) || newest < oldest) return;
    const std::vector<Bytes> peeked = p.dataPeek(oldest, newest, 64);
    const size_t before = p.taken().size();
    EXPECT_EQ(p.dataGet(oldest, newest, 64), static_cast<int>(peeked.size()));
    expectTakenAsPeeked(p, before, peeked);
}

// Ways of reading: packets one at a time, in batches, by serial as their
// messages come, some skipped, peeked first, or thrown away.
std::vector<Reading> readingWays() {
    auto samePeekAndGet = [](Painter& p) {
        for (;;) {
            const std::vector<Bytes> peeked = p.peek(1);
            const size_t before = p.taken().size();
            if (p.get(1) != 1) break;
            EXPECT_EQ(peeked.size(), 1u);
            expectTakenAsPeeked(p, before, peeked);
        }
    };
    auto atStep = [](int every, std::function<void(Painter&)> act) {
        return [every, act, n = 0](Painter& p) mutable {
            if (++n % every == 0) act(p);
        };
    };
    return {
        afterEachReport,
        atTheEnd,
        {"WTPacketsGet of three at a time at the end", [](Painter&) {},
         [](Painter& p) {
             while (p.get(3) == 3) {
             }
         },
         true},
        {"WTPacket for each packet message as it comes",
         [handled = size_t(0)](Painter& p) mutable {
             const std::vector<uint32_t> serials = p.serials();
             for (; handled < serials.size(); ++handled) EXPECT_TRUE(p.packet(serials[handled]));
         },
         [](Painter&) {}, true},
        {"a peek before each get", samePeekAndGet, [](Painter&) {}, true},
        {"WTDataPeek then WTDataGet of the queue every fourth report", atStep(4, peekThenGetQueue),
         [](Painter& p) { p.getAll(); }, true},
        {"WTPacket of every third packet at the end", [](Painter&) {},
         [](Painter& p) {
             const std::vector<uint32_t> serials = p.serials();
             for (size_t i = 2; i < serials.size(); i += 3) EXPECT_TRUE(p.packet(serials[i]));
         },
         false},
        {"WTPacket of the newest packet after each report",
         [](Painter& p) { EXPECT_TRUE(p.packet(p.serials().back())); }, [](Painter&) {}, false},
        {"WTDataGet of only the newest packet every other report",
         atStep(2, [](Painter& p) { EXPECT_EQ(p.dataGet(p.serials().back(), p.serials().back(), 4), 1); }),
         [](Painter& p) { p.getAll(); }, false},
        {"WTPacketsGet with no buffer every fifth report",
         atStep(5, [](Painter& p) { p.throwAway(); }),
         [](Painter& p) { p.getAll(); }, false},
        {"one packet read, then the queue thrown away, every third report",
         atStep(3,
                [](Painter& p) {
                    p.get(1);
                    p.throwAway();
                }),
         [](Painter& p) { p.getAll(); }, false},
    };
}

} // namespace

// However the application takes its packets, each one compares with the
// packet before it in the context's stream, read or not: packets skipped by a
// later WTPacket or WTDataGet, or thrown away by WTPacketsGet with no buffer,
// count; a peek moves nothing, and gives what the get then gives.
TEST(RelativePackets, EveryWayOfReadingComparesWithThePreviousPacketOfTheStream) {
    const std::vector<Reading> readings = readingWays();
    Driver driver;
    const std::vector<Step> steps = stepsOf(penSession);
    const std::vector<Words> absolute = absoluteStream(driver, steps, scaledAndFlipped);
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.what);
        Painter painter({everyField, changeFields});
        play(driver, painter, steps, reading);
        checkTaken(painter, absolute, reading.everyPacket);
        EXPECT_EQ(WTPacketsPeek(painter.context(), 0, nullptr), 0) << "left in the queue";
    }
}

// The first packet after the context is opened, set, or raised again over
// another program's context compares with nothing pressed and no change,
// though the pen has not moved off: the tip reads as going down again.
TEST(RelativePackets, TheFirstPacketAfterOpenSetOrReturnToTopComparesWithNothing) {
    const struct {
        const char* what;
        std::vector<Step::Kind> interruptions;
        const Reading& reading;
        size_t after = 5; // reports, and packets, before the interruption
    } cases[] = {
        {"WTSet of the context", {Step::set}, afterEachReport},
        {"another program's context raised, ours read up", {Step::otherOnTop}, afterEachReport},
        {"another program's context raised, ours left unread", {Step::otherOnTop}, atTheEnd},
        {"another program in front for a report, ours read up", {Step::otherInFront}, afterEachReport},
        {"another program in front for a report, ours left unread", {Step::otherInFront}, atTheEnd},
        // Not here: a program that threw its queue away and then lost the top
        // and regained it before reading again. Its own emptying and the
        // raises all start the serials again, and nothing it can trust tells
        // them apart: its next packet goes on from the newest thrown away.
        // The next report keeps both buttons down: two presses again, in order.
        {"another program's context raised, two buttons kept", {Step::otherOnTop}, afterEachReport, 4},
        {"another program in front for a report, two buttons kept", {Step::otherInFront}, afterEachReport, 4},
    };
    OtherProgram other;
    Driver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Step> steps = interrupted(c.interruptions, c.after);
        const std::vector<Words> absolute = absoluteStream(driver, steps, scaledAndFlipped, &other);
        Painter painter({everyField, changeFields});
        play(driver, painter, steps, c.reading, &other);
        checkTaken(painter, absolute, false);
        // The stream starts afresh at the next report, with the tip still down.
        ASSERT_EQ(painter.restarts().size(), 2u);
        const size_t fresh = *painter.restarts().rbegin();
        ASSERT_EQ(fresh, c.after);
        bool seen = false;
        for (const Taken& t : painter.taken()) {
            if (t.index != fresh) continue;
            seen = true;
            const Words w = wordsOfRecord(everyField, t.record);
            EXPECT_EQ(w[wButtons], down(0));
            EXPECT_EQ(std::vector<uint32_t>(w.begin() + wX, w.begin() + wTangent + 1), std::vector<uint32_t>(5, 0));
        }
        EXPECT_TRUE(seen) << "the first packet after the interruption was not read";
        for (size_t i = fresh; i < absolute.size(); ++i) {
            bool read = false;
            for (const Taken& t : painter.taken()) read = read || t.index == i;
            EXPECT_TRUE(read) << "packet " << i << " after the interruption was not read";
        }
    }
}

// A driver of the other width: the changes are the same.
TEST(RelativePackets, ADriverOfTheOtherWidthGivesTheSameChanges) {
    const std::wstring helper = toWide(WT_OTHER_WIDTH_HELPER);
    ASSERT_NE(GetFileAttributesW(helper.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the other width's helper " << WT_OTHER_WIDTH_HELPER << " is missing: build the " << WT_OTHER_WIDTH_PRESET
        << " preset too";
    const std::vector<Step> steps = stepsOf(penSession);
    std::vector<Words> absolute;
    {
        Driver mine;
        absolute = absoluteStream(mine, steps, scaledAndFlipped);
    }
    Driver driver(helper);
    auto timeless = [](std::vector<Words> stream) {
        for (Words& w : stream) w[wTime] = w[wContext] = 0;
        return stream;
    };
    EXPECT_EQ(timeless(absoluteStream(driver, steps, scaledAndFlipped)), timeless(absolute));
    for (const Reading* reading : {&afterEachReport, &atTheEnd}) {
        SCOPED_TRACE(reading->what);
        Painter painter({everyField, changeFields});
        play(driver, painter, steps, *reading);
        checkTaken(painter, absolute, true);
    }
}
