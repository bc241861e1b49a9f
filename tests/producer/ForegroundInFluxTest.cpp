// No window is in front for a moment while activation passes between
// programs: a stroke keeps its context through that moment, and only then.
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "delivery/PacketFunctions.h"
#include "frame/ScopeExit.h"
#include "frame/Wintab.h"
#include "producer/WTPutter.h"
#include "shared/PenReport.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

using namespace WT;

namespace {

HWND front = nullptr;
HWND frontWindow() { return front; }

PenReport report(uint32_t x) {
    PenReport r{};
    r.x = x;
    r.y = 100;
    r.pressure = 300;
    return r;
}

// WT_PROXIMITY messages telling the window that the pen left, taken from its queue.
int leavingMessages(HWND window) {
    int leaving = 0;
    MSG m;
    while (PeekMessageW(&m, window, 0, 0, PM_REMOVE))
        if (m.message == WT_DEFBASE + WT_PROXIMITY_OFFSET && LOWORD(m.lParam) == 0) ++leaving;
    return leaving;
}

} // namespace

TEST(ForegroundInFlux, AStrokeKeepsItsContextOnlyWhileItIsInProximityAndOpen) {
    HWND window = testWindow(L"foreground in flux");
    LOGCONTEXTW c{};
    c.lcMsgBase = WT_DEFBASE;
    c.lcPktData = PK_X | PK_Y;
    c.lcInExtX = c.lcInExtY = c.lcOutExtX = c.lcOutExtY = 10000;
    HCTX context = WTOpenW(window, &c, TRUE);
    ASSERT_NE(context, nullptr);
    unsigned char cursorState[64] = {};
    TabletInfo tablet{};
    tablet.deviceId = 1;
    tablet.maxX = tablet.maxY = 10000;
    tablet.maxPressure = 1023;
    ASSERT_TRUE(wtPutter.init(tablet, cursorState));
    setForegroundSource(frontWindow);
    const auto restore = scopeExit([] { setForegroundSource(nullptr); });

    struct Step {
        const char* what;
        HWND inFront;
        bool leaveFirst;  // the pen leaves proximity before the report
        bool closeFirst;
        int put;
        int leaving;  // messages telling the window the pen left
    } steps[] = {
        {"its window in front", window, false, false, 2, 0},
        {"nothing in front mid-stroke", nullptr, false, false, 2, 0},
        {"its window in front again", window, false, false, 2, 0},
        {"nothing in front after the pen left", nullptr, true, false, 0, 1},
        {"its window in front, a new stroke", window, false, false, 2, 0},
        {"nothing in front, its context closed", nullptr, false, true, 0, 0},
    };
    int stored = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.leaveFirst) {
            // The time-out's own packet and leaving message are not the step's.
            wtPutter.onTimeout();
            leavingMessages(window);
            int packet[2];
            while (WTPacketsGet(context, 1, packet) == 1) {
            }
        }
        if (s.closeFirst) {
            ASSERT_TRUE(WTClose(context));
        }
        front = s.inFront;
        EXPECT_EQ(wtPutter.put(report(100 + stored)), s.put);
        if (s.put != 0) ++stored;
        EXPECT_EQ(leavingMessages(window), s.leaving);
        if (s.closeFirst) break;
        // Every report taken is a packet of the one context, in order.
        int packet[2] = {};
        int got = 0;
        while (WTPacketsGet(context, 1, packet) == 1) ++got;
        EXPECT_EQ(got, s.put != 0 ? 1 : 0);
        if (got) {
            EXPECT_EQ(packet[0], 100 + stored - 1);
        }
    }
    wtPutter.uninit();
}
