// Replays a Qt-style client: wide exports; the context belongs to a
// message-only window while the program's main window has the focus; a queue
// of 128 with smaller sizes as fall-back; on an entering proximity one packet
// is read with WTPacketsGet(ctx, 1), as Qt does to learn the cursor (Qt drops
// the stroke when there is none), and on each packet message every queued
// packet; a packet with no button down counts as pressure 0.
//
//   qtclient.exe
// Prints "queue <size>", "ready <context> <main window>", every Wintab
// message, every packet read, and "proximity-empty" when the read on an
// entering proximity found no packet. Commands: foreground, sync <n>, quit.
#include "clients/ClientSupport.h"

#include <cstring>

using namespace client;

namespace {

constexpr WTPKT qtPacketData = PK_TIME | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_Z | PK_NORMAL_PRESSURE |
                               PK_TANGENT_PRESSURE | PK_ORIENTATION | PK_ROTATION;

struct QtPacket {
    DWORD pkTime;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX, pkY, pkZ;
    UINT pkNormalPressure, pkTangentPressure;
    int orAzimuth, orAltitude, orTwist;
    int roPitch, roRoll, roYaw;
};
static_assert(sizeof(QtPacket) == 56, "the layout that qtPacketData asks for");

constexpr int queueWanted = 128;

using InfoW = UINT(WINAPI*)(UINT, UINT, LPVOID);
using OpenW = HCTX(WINAPI*)(HWND, LOGCONTEXTW*, BOOL);

// The system context in Qt's layout, output flipped in y, owned by `window`.
HCTX openContext(InfoW wtInfo, OpenW wtOpen, HWND window) {
    LOGCONTEXTW lc{};
    wtInfo(WTI_DEFSYSCTX, 0, &lc);
    lc.lcOptions |= CXO_MESSAGES | CXO_CSRMESSAGES;
    lc.lcPktData = lc.lcMoveMask = qtPacketData;
    lc.lcPktMode = 0;
    lc.lcOutOrgX = 0;
    lc.lcOutExtX = lc.lcInExtX - lc.lcInOrgX;
    lc.lcOutOrgY = 0;
    lc.lcOutExtY = -(lc.lcInExtY - lc.lcInOrgY);
    return wtOpen(window, &lc, TRUE);
}

} // namespace

int wmain() {
    HMODULE dll = loadWintab();
    auto wtInfo = exportOf<InfoW>(dll, "WTInfoW");
    auto wtOpen = exportOf<OpenW>(dll, "WTOpenW");
    auto wtClose = exportOf<BOOL(WINAPI*)(HCTX)>(dll, "WTClose");
    auto wtPacketsGet = exportOf<int(WINAPI*)(HCTX, int, LPVOID)>(dll, "WTPacketsGet");
    auto wtQueueSizeGet = exportOf<int(WINAPI*)(HCTX)>(dll, "WTQueueSizeGet");
    auto wtQueueSizeSet = exportOf<BOOL(WINAPI*)(HCTX, int)>(dll, "WTQueueSizeSet");
    requireTabletService(wtInfo);

    HWND dummy = makeWindow(L"TabletDummyWindow", L"TabletDummyWindow", HWND_MESSAGE);
    HWND main = makeWindow(L"Qt Sketch", L"Qt5QWindowIcon");
    showInFront(main);

    HCTX ctx = openedOrEnd(openContext(wtInfo, wtOpen, dummy));
    const int current = wtQueueSizeGet(ctx);
    if (current != queueWanted && !wtQueueSizeSet(ctx, queueWanted)) {
        int size = queueWanted;
        while (size > 8 && !wtQueueSizeSet(ctx, size)) size -= 8;
    }
    const int queue = wtQueueSizeGet(ctx);
    say("queue %d", queue);
    sayReady(ctx, main);

    std::vector<QtPacket> buffer(static_cast<size_t>(queue > 0 ? queue : 1));
    auto read = [&](int most) {
        const int n = wtPacketsGet(ctx, most, buffer.data());
        for (int i = 0; i < n; ++i) {
            const QtPacket& p = buffer[static_cast<size_t>(i)];
            sayPacket(0, p.pkX, p.pkY, p.pkButtons ? p.pkNormalPressure : 0, p.pkButtons);
        }
        return n;
    };
    auto readAll = [&] {
        while (read(static_cast<int>(buffer.size())) == static_cast<int>(buffer.size())) {
        }
    };

    Loop loop;
    loop.onWintab = [&](HWND, UINT offset, WPARAM wParam, LPARAM lParam) {
        // Read before the message is printed, as soon as it is taken.
        const bool entering = offset == WT_PROXIMITY_OFFSET && LOWORD(lParam);
        const int first = entering ? wtPacketsGet(ctx, 1, buffer.data()) : 0;
        sayMessage(offset, wParam, lParam);
        if (entering) {
            if (first == 0) say("proximity-empty");
            const QtPacket& p = buffer[0];
            if (first > 0) sayPacket(0, p.pkX, p.pkY, p.pkButtons ? p.pkNormalPressure : 0, p.pkButtons);
        }
        if (offset == WT_PACKET_OFFSET) readAll();
    };
    loop.onCommand = foregroundCommand(main);
    const int code = loop.run();
    wtClose(ctx);
    return code;
}
