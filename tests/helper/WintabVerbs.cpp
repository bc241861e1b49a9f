// Verbs that act as a Wintab application and as the tablet driver, calling
// the library's exports as those processes do.
#include "common/InputLines.h"
#include "common/MessageName.h"
#include "contexts/ContextApi.h"
#include "delivery/PacketFunctions.h"
#include "frame/Wintab.h"
#include "helper/Verbs.h"
#include "info/WTInfo.h"
#include "producer/DriverCursorState.h"
#include "producer/DriverExports.h"
#include "shared/PenReport.h"
#include "shared/TabletInfo.h"
#include "support/FullPacket.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace WT;

void printPacket(const FullPacket& p) {
    // The application asks for every field, in its own width's record.
    say("packet serial=%u ctx=%u cursor=%u buttons=%u x=%d y=%d np=%u tp=%u az=%d alt=%d", p.pkSerialNumber,
        static_cast<unsigned>(handleValue(p.pkContext)), p.pkCursor, static_cast<unsigned>(p.pkButtons),
        static_cast<int>(p.pkX), static_cast<int>(p.pkY), p.pkNormalPressure, p.pkTangentPressure, p.orAzimuth,
        p.orAltitude);
}

// Prints the Wintab messages waiting for this thread and dispatches the rest.
void printMessages() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message >= WT_DEFBASE && m.message <= WT_DEFBASE + 7)
            say("msg %s %lu %ld", wintabMessageName(m.message - WT_DEFBASE, "?"), static_cast<unsigned long>(m.wParam),
                static_cast<long>(m.lParam));
        else
            DispatchMessageW(&m);
    }
}

// The tablet as this process's WTInfo describes it.
void printInfo() {
    AXIS x{}, y{}, pressure{};
    UINT rate = 0;
    WTInfoW(WTI_DEVICES, DVC_X, &x);
    WTInfoW(WTI_DEVICES, DVC_Y, &y);
    WTInfoW(WTI_DEVICES, DVC_NPRESSURE, &pressure);
    WTInfoW(WTI_DEVICES, DVC_PKTRATE, &rate);
    say("info %ld %ld %ld %u", static_cast<long>(x.axMax), static_cast<long>(y.axMax),
        static_cast<long>(pressure.axMax), rate);
}

// One command of the app verb; false for quit.
bool appCommand(const std::string& line, HCTX ctx, HWND window) {
    char verb[32] = {};
    unsigned long n = 0;
    std::sscanf(line.c_str(), "%31s %lu", verb, &n);
    std::string v = verb;
    if (v == "quit") return false;
    if (v == "get") {
        std::vector<FullPacket> buffer(n ? n : 1);
        int got = WTPacketsGet(ctx, static_cast<int>(n), buffer.data());
        for (int i = 0; i < got; ++i) printPacket(buffer[i]);
        say("got %d", got);
    } else if (v == "packet") {
        FullPacket buffer{};
        BOOL ok = WTPacket(ctx, static_cast<UINT>(n), &buffer);
        if (ok) printPacket(buffer);
        say("packet-result %d", ok);
    } else if (v == "foreground") {
        SetForegroundWindow(window);
        say("foreground %d", GetForegroundWindow() == window);
    } else if (v == "top" || v == "bottom") {
        say("overlap %d", WTOverlap(ctx, v == "top"));
    } else if (v == "close") {
        say("closed %d", WTClose(ctx));
    } else if (v == "info") {
        printInfo();
    } else if (v == "throw-away") {
        say("thrown-away %d", WTPacketsGet(ctx, 500, nullptr));
    } else if (v == "queue-set") {
        say("queue-set %d", WTQueueSizeSet(ctx, static_cast<int>(n)));
    } else if (v == "queue-get") {
        // Of our own context, or of the one whose handle is given.
        say("queue %d", WTQueueSizeGet(n ? reinterpret_cast<HCTX>(static_cast<uintptr_t>(n)) : ctx));
    } else if (v == "sync") {
        say("sync %lu", n); // all messages posted before this are printed
    }
    return true;
}

// app [title] [options] [class]: a window brought to the foreground with an
// open context asking for every packet field. Prints "opened <handle>
// <window>", then every Wintab message it receives as "msg <name> <wParam>
// <lParam>". Commands: get <n>, packet <serial>, foreground, top, bottom,
// close, info, throw-away (the queue, with no buffer), queue-set <n>,
// queue-get [<handle>], quit.
int app(const HelperArgs& args) {
    std::wstring title = args.size() > 0 ? args[0] : L"Wintab app";
    UINT options = static_cast<UINT>(number(args, 1, 0));
    std::wstring className = args.size() > 2 ? args[2] : L"WTHelperApp";
    HWND window = makeWindow(title.c_str(), className.c_str());
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);

    LOGCONTEXTW lc{};
    wcscpy(lc.lcName, L"helper context");
    lc.lcOptions = options;
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktData = 0x3FFF;
    lc.lcInExtX = lc.lcInExtY = 0; // tablet coordinates, unmapped
    HCTX ctx = WTOpenW(window, &lc, TRUE);
    say("opened %u %lu", static_cast<unsigned>(reinterpret_cast<uintptr_t>(ctx)),
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));

    InputLines input;
    std::string line;
    for (;;) {
        printMessages();
        if (input.poll(line)) {
            if (!appCommand(line, ctx, window)) break;
            continue;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 2, QS_ALLINPUT);
    }
    return 0;
}

TabletInfo tabletOf(unsigned long maxX, unsigned long maxY, unsigned long maxPressure, unsigned long rate,
                    unsigned long deviceId) {
    TabletInfo info{};
    info.maxX = static_cast<uint32_t>(maxX);
    info.maxY = static_cast<uint32_t>(maxY);
    info.maxPressure = static_cast<uint16_t>(maxPressure);
    info.reportRate = static_cast<uint16_t>(rate);
    info.deviceId = static_cast<uint32_t>(deviceId);
    return info;
}

// Strokes of `reports` reports each, every one ended by the time-out; the
// number of reports that a context took.
long playStrokes(long strokes, long reports) {
    long taken = 0;
    for (long s = 0; s < strokes; ++s) {
        for (long i = 0; i < reports; ++i) {
            PenReport r{};
            r.x = static_cast<uint32_t>(100 + 10 * i);
            r.y = static_cast<uint32_t>(100 + 5 * s);
            r.pressure = static_cast<uint32_t>(100 + i);
            r.buttons = 1;
            if (qx_wintab_Put(&r) != 0) ++taken;
        }
        qx_wintab_OnTimeout(0);
    }
    return taken;
}

// driver [maxX] [maxY] [maxPressure] [rate] [deviceId]: the tablet driver.
// Commands: put <x> <y> <pressure> [tiltX tiltY buttons], cursor <n>,
// timeout, uninit, control, tablet <maxX> <maxY> <maxPressure> <rate>,
// strokes <count> <reports>, quit. Each answers with one line.
int driver(const HelperArgs& args) {
    TabletInfo info = tabletOf(number(args, 0, 10000), number(args, 1, 10000), number(args, 2, 8191),
                               number(args, 3, 200), number(args, 4, 1));
    DriverCursorRecord cursorState;
    uint32_t cursor = 1;
    cursorState.setCursor(cursor);
    say("init %d", qx_wintab_Init(&info, &cursorState));
    std::string line;
    while (readCommand(line)) {
        char verb[32] = {};
        long a[6] = {0, 0, 0, 0, 0, 0};
        int n = std::sscanf(line.c_str(), "%31s %ld %ld %ld %ld %ld %ld", verb, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
        std::string v = verb;
        if (v == "quit") break;
        if (v == "put") {
            PenReport r{};
            r.x = static_cast<uint32_t>(a[0]);
            r.y = static_cast<uint32_t>(a[1]);
            r.pressure = static_cast<uint32_t>(a[2]);
            r.tiltX = static_cast<int8_t>(a[3]);
            r.tiltY = static_cast<int8_t>(a[4]);
            r.buttons = static_cast<uint8_t>(n > 6 ? a[5] : (a[2] > 0 ? 1 : 0));
            say("put %d", qx_wintab_Put(&r));
        } else if (v == "cursor") {
            cursor = static_cast<uint32_t>(a[0]);
            cursorState.setCursor(cursor);
            say("cursor %u", cursor);
        } else if (v == "timeout") {
            qx_wintab_OnTimeout(0);
            say("timeout");
        } else if (v == "uninit") {
            qx_wintab_Uninit();
            say("uninit");
        } else if (v == "control") {
            say("control %d", qx_wintab_IsControlCursor());
        } else if (v == "tablet") {
            info = tabletOf(static_cast<unsigned long>(a[0]), static_cast<unsigned long>(a[1]),
                            static_cast<unsigned long>(a[2]), static_cast<unsigned long>(a[3]), info.deviceId);
            qx_wintab_SetTabletInfo(&info);
            say("tablet");
        } else if (v == "strokes") {
            say("strokes %ld", playStrokes(a[0], a[1]));
        }
    }
    return 0;
}

const VerbRegistration appVerb(L"app", app);
const VerbRegistration driverVerb(L"driver", driver);

} // namespace

namespace {

// window [title]: a foreground window with no context; quits on "quit".
int window(const WT::HelperArgs& args) {
    HWND w = WT::makeWindow(args.empty() ? L"plain window" : args[0].c_str(), L"WTHelperPlain");
    ShowWindow(w, SW_SHOW);
    SetForegroundWindow(w);
    WT::say("window %lu %d", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(w)), GetForegroundWindow() == w);
    WT::waitForQuit();
    return 0;
}

const WT::VerbRegistration windowVerb(L"window", window);

} // namespace
