// Replays a GTK-style client that polls instead of waiting for packet
// messages: on each round it looks at the queue with WTPacketsPeek, checks the
// ends with WTQueuePacketsEx, and takes exactly the packets it saw with
// WTDataGet.
//
//   gtkclient.exe
// First it lists the cursors' button names the way a device listing does:
// a buffer of the size asked for, walked to the list's closing zero.
// Prints "cursor <n> buttons <name>[,<name>...]" for each cursor (or
// "mismatch ..." when the walk would leave the buffer), "ready <context>
// <window>", every Wintab message, every packet taken and "mismatch ..."
// whenever the three calls disagree.
// Commands: foreground, sync <n>, quit.
#include "clients/ClientSupport.h"

#include <cstring>
#include <string>
#include <vector>

using namespace client;

namespace {

// Opens one context on its own window and then drains its queue by polling from the message loop's
// idle callback. Each round compares three views of the same packets: a peeked copy, the serial
// numbers at the queue's ends and the packets actually removed. Wintab messages are only printed
// and trigger no read. The packet mask and the struct must change together, because packets are
// read and compared as raw memory.
constexpr WTPKT gtkPacketData =
    PK_CONTEXT | PK_SERIAL_NUMBER | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION;

struct GtkPacket {
    HCTX pkContext;
    UINT pkSerialNumber;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX, pkY;
    UINT pkNormalPressure;
    int orAzimuth, orAltitude, orTwist;
};
// The handle takes 4 bytes in a 32-bit build and nine 4-byte fields follow, giving 40. In a 64-bit
// build 8 + 36 = 44 is padded to 48, a multiple of the handle's alignment.
static_assert(sizeof(GtkPacket) == (sizeof(void*) == 8 ? 48 : 40), "the layout that gtkPacketData asks for");

constexpr int batch = 32;

using Info = UINT(WINAPI*)(UINT, UINT, LPVOID);

// Each name ends with a zero, the list with an empty name; nothing beyond
// the size answered is read.
void listButtonNames(Info wtInfo) {
    UINT cursors = 0;
    wtInfo(WTI_INTERFACE, IFC_NCURSORS, &cursors);
    for (UINT n = 0; n < cursors && n < 32; ++n) {
        const UINT size = wtInfo(WTI_CURSORS + n, CSR_BTNNAMES, nullptr);
        std::vector<wchar_t> list(size / sizeof(wchar_t));
        if (list.empty() || wtInfo(WTI_CURSORS + n, CSR_BTNNAMES, list.data()) != size) {
            say("mismatch button names of cursor %u: size %u", n, size);
            continue;
        }
        std::string names;
        size_t at = 0;
        while (at < list.size() && list[at] != 0) {
            size_t end = at;
            while (end < list.size() && list[end] != 0) ++end;
            if (!names.empty()) names += ',';
            names.append(list.begin() + at, list.begin() + end); // the names are ASCII
            at = end + 1;
        }
        if (at >= list.size())
            say("mismatch button names of cursor %u run past its %u bytes", n, size);
        else
            say("cursor %u buttons %s", n, names.c_str());
    }
}

} // namespace

int wmain() {
    HMODULE dll = loadWintab();
    auto wtInfo = exportOf<Info>(dll, "WTInfoW");
    auto wtOpen = exportOf<HCTX(WINAPI*)(HWND, LOGCONTEXTW*, BOOL)>(dll, "WTOpenW");
    auto wtClose = exportOf<BOOL(WINAPI*)(HCTX)>(dll, "WTClose");
    auto wtPacketsPeek = exportOf<int(WINAPI*)(HCTX, int, LPVOID)>(dll, "WTPacketsPeek");
    auto wtDataGet = exportOf<int(WINAPI*)(HCTX, UINT, UINT, int, LPVOID, LPINT)>(dll, "WTDataGet");
    auto wtQueuePacketsEx = exportOf<BOOL(WINAPI*)(HCTX, UINT*, UINT*)>(dll, "WTQueuePacketsEx");

    listButtonNames(wtInfo);

    HWND window = makeWindow(L"GNU Image Painter", L"gdkWindowToplevel");
    showInFront(window);

    LOGCONTEXTW lc{};
    wtInfo(WTI_DEFCONTEXT, 0, &lc);
    lc.lcPktData = lc.lcMoveMask = gtkPacketData;
    lc.lcPktMode = 0;
    lc.lcOutOrgX = lc.lcOutOrgY = 0;
    lc.lcOutExtX = lc.lcInExtX;
    lc.lcOutExtY = lc.lcInExtY;
    HCTX ctx = openedOrEnd(wtOpen(window, &lc, TRUE));
    sayReady(ctx, window);

    GtkPacket seen[batch], taken[batch];
    auto poll = [&] {
        for (;;) {
            const int n = wtPacketsPeek(ctx, batch, seen);
            if (n <= 0) return;
            UINT oldest = 0, newest = 0;
            if (!wtQueuePacketsEx(ctx, &oldest, &newest) || oldest != seen[0].pkSerialNumber ||
                newest < seen[n - 1].pkSerialNumber)
                say("mismatch ends %u %u for %u..%u", oldest, newest, seen[0].pkSerialNumber,
                    seen[n - 1].pkSerialNumber);
            int got = -1;
            const int inRange =
                wtDataGet(ctx, seen[0].pkSerialNumber, seen[n - 1].pkSerialNumber, batch, taken, &got);
            if (inRange != n || got != n || std::memcmp(seen, taken, sizeof(GtkPacket) * static_cast<size_t>(n)) != 0)
                say("mismatch take %d %d of %d", inRange, got, n);
            for (int i = 0; i < got && i < batch; ++i) {
                const GtkPacket& p = taken[i];
                if (p.pkContext != ctx) say("mismatch context %u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p.pkContext)));
                sayPacket(p.pkSerialNumber, p.pkX, p.pkY, p.pkNormalPressure, p.pkButtons);
            }
            if (n < batch) return;
        }
    };

    Loop loop;
    loop.onWintab = [&](HWND, UINT offset, WPARAM wParam, LPARAM lParam) { sayMessage(offset, wParam, lParam); };
    loop.onIdle = poll;
    loop.onCommand = foregroundCommand(window);
    const int code = loop.run();
    wtClose(ctx);
    return code;
}
