// Replays a client written the way the classic Wintab example programs are:
// ANSI calls, the default digitizing context asking for x, y, buttons and
// pressure with the buttons relative (lcPktMode = PK_BUTTONS), one WTPacket
// per WT_PACKET, and a press or a release told by HIWORD(pkButtons) ==
// TBN_DOWN or TBN_UP, the button being LOWORD(pkButtons).
//
//   tbnclient.exe [title]
// Prints "ready <context> <window>", every Wintab message, every packet read
// ("pkt <serial> <x> <y> <pressure> <pkButtons>"), and "press <button>
// <serial>" or "release <button> <serial>" for each change of a button.
// Commands: foreground, sync <n>, quit.
#include "clients/ClientSupport.h"

using namespace client;

namespace {

constexpr WTPKT examplePacketData = PK_X | PK_Y | PK_BUTTONS | PK_NORMAL_PRESSURE;
constexpr WTPKT examplePacketMode = PK_BUTTONS;

struct ExamplePacket {
    DWORD pkButtons;
    LONG pkX, pkY;
    UINT pkNormalPressure;
};
static_assert(sizeof(ExamplePacket) == 16, "the layout that examplePacketData asks for");

} // namespace

int wmain(int argc, wchar_t** argv) {
    HMODULE dll = loadWintab();
    auto wtInfo = exportOf<UINT(WINAPI*)(UINT, UINT, LPVOID)>(dll, "WTInfoA");
    auto wtOpen = exportOf<HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL)>(dll, "WTOpenA");
    auto wtClose = exportOf<BOOL(WINAPI*)(HCTX)>(dll, "WTClose");
    auto wtPacket = exportOf<BOOL(WINAPI*)(HCTX, UINT, LPVOID)>(dll, "WTPacket");
    requireTabletService(wtInfo);

    HWND window = makeWindow(argc > 1 ? argv[1] : L"Tablet Example", L"TabletExampleWindow");
    showInFront(window);

    LOGCONTEXTA lc{};
    wtInfo(WTI_DEFCONTEXT, 0, &lc);
    lstrcpynA(lc.lcName, "Example Digitizing", LC_NAMELEN);
    lc.lcOptions |= CXO_MESSAGES;
    lc.lcPktData = examplePacketData;
    lc.lcPktMode = examplePacketMode;
    lc.lcMoveMask = examplePacketData;
    lc.lcBtnUpMask = lc.lcBtnDnMask;
    // Tablet units, y upwards.
    lc.lcOutOrgX = lc.lcOutOrgY = 0;
    lc.lcOutExtX = lc.lcInExtX;
    lc.lcOutExtY = lc.lcInExtY;
    HCTX ctx = openedOrEnd(wtOpen(window, &lc, TRUE));
    sayReady(ctx, window);

    Loop loop;
    loop.onWintab = [&](HWND, UINT offset, WPARAM wParam, LPARAM lParam) {
        sayMessage(offset, wParam, lParam);
        if (offset != WT_PACKET_OFFSET) return;
        ExamplePacket p{};
        const UINT serial = static_cast<UINT>(wParam);
        if (!wtPacket(reinterpret_cast<HCTX>(lParam), serial, &p)) return;
        sayPacket(serial, p.pkX, p.pkY, p.pkNormalPressure, p.pkButtons);
        if (HIWORD(p.pkButtons) == TBN_DOWN) say("press %u %u", LOWORD(p.pkButtons), serial);
        if (HIWORD(p.pkButtons) == TBN_UP) say("release %u %u", LOWORD(p.pkButtons), serial);
    };
    loop.onCommand = foregroundCommand(window);
    const int code = loop.run();
    wtClose(ctx);
    return code;
}
