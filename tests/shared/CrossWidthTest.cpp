// Processes of the two widths together: a driver of one width and an
// application of the other, and both widths in one context table. The other
// width's programs come from the other build folder; without them these
// tests fail, since the test run builds both.
#include "contexts/CtxManager.h"
#include "shared/PenReport.h"
#include "delivery/PacketConversion.h"
#include "frame/TextUtil.h"
#include "support/ChildProcess.h"
#include "support/CrossWidthApp.h"
#include "support/EnvironmentNotReady.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
BOOL WINAPI qx_wintab_Init(const TabletInfo*, const void*);
int WINAPI qx_wintab_Put(const PenReport*);
void WINAPI qx_wintab_OnTimeout(DWORD);
}

using namespace WT;

namespace {

using Lines = std::vector<std::string>;

// The pointer size tells this build's width: 4 bytes give 32, 8 bytes give 64. The other width is
// then whichever of the two is left.
constexpr unsigned thisWidth = sizeof(void*) * 8;
constexpr unsigned otherWidth = thisWidth == 32 ? 64 : 32;
// Both drivers hand over this number. The text "cursor=2" in the expected packets and the reply
// "cursor 2" in OtherDriver spell it out, so a change here needs a change there.
constexpr uint32_t driverCursor = 2;

struct Report {
    uint32_t x, y, pressure;
    int8_t tiltX, tiltY;
    uint8_t buttons;
};

// Two reports and the end of proximity, and what the application receives:
// x and y mapped from 10000 x 10000 onto 2000 x 1000 with y flipped, the
// last packet repeating the last report with no pressure.
const Report reports[] = {{5000, 2500, 300, 3, 4, 1}, {10000, 0, 1023, 0, -5, 3}};

Lines expectedPackets(unsigned handle) {
    const char* rows[] = {"serial=1 cursor=2 buttons=1 x=1000 y=750 np=300 az=368 alt=850",
                          "serial=2 cursor=2 buttons=3 x=2000 y=1000 np=1023 az=1800 alt=850",
                          // The pen leaves with both buttons down: one packet per release.
                          "serial=3 cursor=2 buttons=2 x=2000 y=1000 np=0 az=1800 alt=850",
                          "serial=4 cursor=2 buttons=0 x=2000 y=1000 np=0 az=1800 alt=850"};
    Lines lines;
    for (const char* row : rows) lines.push_back("packet ctx=" + std::to_string(handle) + " status=0 " + row);
    lines.push_back("got 4 clean");
    return lines;
}

Lines expectedMessages(unsigned handle) {
    const std::string h = std::to_string(handle);
    return {"CTXOVERLAP " + h + " 4", "PROXIMITY " + h + " 1", "CSRCHANGE 1 " + h, "PACKET 1 " + h,
            "PACKET 2 " + h,          "PACKET 3 " + h,         "PACKET 4 " + h,
            "PROXIMITY " + h + " 0"};
}

struct Layout {
    const char* what;
    UINT pktData;
};
const Layout layouts[] = {{"every field", fullPacketData}, {"the default context's fields", defaultPacketData}};

class CrossWidth : public testing::Test {
public:
    // A fatal failure here keeps the test body from running, so the tests can count on a helper
    // that exists, starts and has the other width.
    void SetUp() override {
        helper_ = toWide(WT_OTHER_WIDTH_HELPER);
        ASSERT_NE(GetFileAttributesW(helper_.c_str()), INVALID_FILE_ATTRIBUTES)
            << "the " << otherWidth << "-bit helper " << WT_OTHER_WIDTH_HELPER << " is missing: build the "
            << WT_OTHER_WIDTH_PRESET << " preset too (tools/run-tests.sh builds both)";
        auto probe = start({L"width"});
        ASSERT_TRUE(probe->started()) << WT_OTHER_WIDTH_HELPER << " does not start";
        // A helper of this same width would let the tests pass without ever crossing widths, so it
        // has to name its own width first.
        ASSERT_EQ(probe->waitFor("width"), "width " + std::to_string(otherWidth));
    }

    // Each call starts a separate process, owned by the caller. One helper program plays
    // application, driver or width probe, depending on its first argument.
    std::unique_ptr<ChildProcess> start(const std::vector<std::wstring>& args) {
        return std::make_unique<ChildProcess>(helper_, args);
    }

private:
    std::wstring helper_;
};

// The application in the other width's helper.
struct OtherApp {
    std::unique_ptr<ChildProcess> process;
    unsigned handle = 0;
    long long window = 0;

    // Returns only once the helper has reported its context, so a driver session started
    // afterwards finds it open. The expectations here do not stop the test; after a failed opening
    // the handle may still be 0.
    OtherApp(CrossWidth& test, const wchar_t* title, UINT pktData) {
        wchar_t data[16];
        std::swprintf(data, 16, L"0x%X", pktData);
        process = test.start({L"xw-app", title, data});
        std::string opened = process->waitFor("opened");
        unsigned width = 0;
        char failed[16] = {};
        // Exactly three values must be read. A fourth word would mean the helper added something
        // about a failure, and the count of 4 then fails the check. The limit of 15 characters
        // leaves room for the terminating null.
        int n = std::sscanf(opened.c_str(), "opened %u %lld %u %15s", &handle, &window, &width, failed);
        EXPECT_EQ(n, 3) << opened;
        EXPECT_EQ(width, otherWidth);
    }
    // This body runs before the member `process` is destroyed, so the helper is asked to quit
    // while the pipe object still exists.
    ~OtherApp() {
        if (process) process->writeLine("quit");
    }

    // Lines up to and including the one starting with `last`.
    Lines ask(const std::string& command, const std::string& last) {
        process->writeLine(command);
        Lines lines;
        for (;;) {
            std::string line = process->readLine();
            // An empty line ends the wait. What came so far is returned, and the caller's
            // comparison then shows what is missing.
            if (line.empty()) return lines;
            if (line.rfind(last, 0) == 0) {
                // "synced" only marks the end of the messages and is dropped. Any other closing
                // line is the answer itself, such as "closed 1", and is kept as the last element.
                if (last != "synced") lines.push_back(line);
                return lines;
            }
            // Window messages arrive with a prefix: "msg PACKET 1 7" is stored as "PACKET 1 7",
            // the form expectedMessages uses.
            lines.push_back(line.rfind("msg ", 0) == 0 ? line.substr(4) : line);
        }
    }
    Lines messages() { return ask("sync", "synced"); }
};

// The driver in this process, with the cursor record it hands over.
struct ThisDriver {
    TabletInfo info{};
    // A member rather than a local of the constructor, so the memory passed to qx_wintab_Init
    // lives as long as this object.
    unsigned char cursorState[64] = {};

    ThisDriver() {
        info.deviceId = 5;
        info.maxX = info.maxY = static_cast<uint32_t>(crossInExt);
        info.maxPressure = 1023;
        info.reportRate = 100;
        // Places the cursor number in bytes 52 to 55 of the record; the rest stays zero.
        std::memcpy(cursorState + 52, &driverCursor, sizeof driverCursor);
        EXPECT_TRUE(qx_wintab_Init(&info, cursorState));
    }
    void session() {
        for (const Report& r : reports) {
            PenReport report{};
            report.x = r.x;
            report.y = r.y;
            report.pressure = r.pressure;
            report.tiltX = r.tiltX;
            report.tiltY = r.tiltY;
            report.buttons = r.buttons;
            EXPECT_EQ(qx_wintab_Put(&report), 2) << "a context that is not a system or pen context";
        }
        // Ends the pen's stay without another report. This is what yields the third packet, with
        // no pressure and no buttons, and the closing PROXIMITY 0.
        qx_wintab_OnTimeout(0);
    }
};

// The driver in the other width's helper.
struct OtherDriver {
    std::unique_ptr<ChildProcess> process;

    // Passes the same extents, pressure limit, rate and device number as ThisDriver, so one set of
    // expected results serves both directions.
    explicit OtherDriver(CrossWidth& test) {
        process = test.start({L"driver", std::to_wstring(crossInExt), std::to_wstring(crossInExt), L"1023", L"100", L"5"});
        EXPECT_EQ(process->waitFor("init"), "init 1");
        EXPECT_EQ(send("cursor " + std::to_string(driverCursor)), "cursor 2");
    }
    ~OtherDriver() {
        if (process) process->writeLine("quit");
    }
    // One command, one reply line. Waiting for the reply keeps the two processes in step, so a
    // session has been fully handled when session() returns.
    std::string send(const std::string& command) {
        process->writeLine(command);
        return process->readLine();
    }
    void session() {
        for (const Report& r : reports) {
            char command[96];
            std::snprintf(command, sizeof command, "put %u %u %u %d %d %u", r.x, r.y, r.pressure, r.tiltX, r.tiltY,
                          r.buttons);
            EXPECT_EQ(send(command), "put 2") << command;
        }
        EXPECT_EQ(send("timeout"), "timeout");
    }
};

} // namespace

TEST_F(CrossWidth, DriverOfThisWidthFeedsAnApplicationOfTheOther) {
    ThisDriver driver;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        OtherApp app(*this, L"other width painter", layout.pktData);
        // The expected lines are built from the handle, so going on with 0 would only bury the
        // real failure under misleading differences.
        ASSERT_NE(app.handle, 0u);
        driver.session();
        EXPECT_EQ(app.messages(), expectedMessages(app.handle));
        EXPECT_EQ(app.ask("get 10", "got"), expectedPackets(app.handle));
        // Closing within each pass leaves the next layout's context alone in the table, so its
        // message list can again begin with CTXOVERLAP 4.
        EXPECT_EQ(app.ask("close " + std::to_string(app.handle), "closed"), Lines{"closed 1"});
    }
}

TEST_F(CrossWidth, ApplicationOfThisWidthReadsADriverOfTheOther) {
    OtherDriver driver(*this);
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        CrossWidthApp app(windowOrNotReady);
        ASSERT_TRUE(app.open(L"this width painter", layout.pktData));
        const unsigned handle = static_cast<unsigned>(handleValue(app.context()));
        driver.session();
        EXPECT_EQ(app.messages(), expectedMessages(handle));
        EXPECT_EQ(app.packets(10), expectedPackets(handle));
        EXPECT_TRUE(WTClose(app.context()));
    }
}

TEST_F(CrossWidth, BothWidthsShareOneContextTable) {
    CrossWidthApp mine(windowOrNotReady);
    ASSERT_TRUE(mine.open(L"this width", fullPacketData));
    const unsigned a = static_cast<unsigned>(handleValue(mine.context()));
    OtherApp other(*this, L"other width", defaultPacketData);
    const unsigned b = other.handle;
    // Holds only while nothing else opens a context between the two openings.
    EXPECT_EQ(b, a + 1) << "one handle counter for both widths";
    const std::string ha = std::to_string(a), hb = std::to_string(b);

    // Its opening pushed ours down, with messages from the other width.
    EXPECT_EQ(mine.messages(), (Lines{"PROXIMITY " + ha + " 0", "CTXOVERLAP " + ha + " 2"}));

    // Each width sees the other's record as it stored it.
    LOGCONTEXTW lc{};
    // The handle is widened through an unsigned type, which fills the upper half with zeros in a
    // 64-bit build.
    ASSERT_TRUE(WTGetW(reinterpret_cast<HCTX>(static_cast<uintptr_t>(b)), &lc));
    EXPECT_STREQ(lc.lcName, L"other width");
    EXPECT_EQ(lc.lcPktData, defaultPacketData);
    ContextRecord* theirs = ctxManager.getContext(b);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->ownerWindow, other.window) << "the window's 32-bit value, sign-extended";
    EXPECT_EQ(theirs->ownerProcessId, other.process->id());
    EXPECT_EQ(theirs->packetSize, 48u) << "the stored size is the 32-bit layout's in both widths";
    // Order 0 is the top. The context opened last has it, and ours has moved to 1.
    EXPECT_EQ(theirs->overlapOrder, 0u);
    EXPECT_EQ(ctxManager.getContext(a)->ownerWindow, mine.windowValue());
    // The reply gives found (1), the name, the packet fields in hexadecimal and the overlap order,
    // as the other process reads them.
    EXPECT_EQ(other.ask("ctx " + ha, "ctx"), Lines{"ctx " + ha + " 1 this width 3fff 1"});

    // Raising ours from this width lowers theirs there.
    EXPECT_TRUE(WTOverlap(mine.context(), TRUE));
    // Each call to messages() takes what came since the last one, so these lists hold only the
    // effects of the raise.
    EXPECT_EQ(other.messages(), (Lines{"PROXIMITY " + hb + " 0", "CTXOVERLAP " + hb + " 2"}));
    EXPECT_EQ(mine.messages(), Lines{"CTXOVERLAP " + ha + " 4"});

    // The other width closes our context by its handle.
    EXPECT_EQ(other.ask("close " + ha, "closed"), Lines{"closed 1"});
    // The owner hears of the loss of its top place before the close, although another process did
    // the closing.
    EXPECT_EQ(mine.messages(), (Lines{"CTXOVERLAP " + ha + " 2", "CTXCLOSE " + ha + " 2"}));
    EXPECT_EQ(other.messages(), Lines{"CTXOVERLAP " + hb + " 4"});
    EXPECT_EQ(ctxManager.getContext(a), nullptr);
    EXPECT_EQ(ctxManager.getOverlapOrder(b), 0);
    // For a handle no record holds, the helper answers found 0, an empty name (hence two spaces),
    // no fields and order -1.
    EXPECT_EQ(other.ask("ctx " + ha, "ctx"), Lines{"ctx " + ha + " 0  0 -1"});
}
