// Replays a client built on a single-header tablet library: twenty exports
// looked up by name (it gives up if one is missing), the default digitizing
// context from WTInfoA(WTI_DDCTXS), output in screen pixels, and one
// WTPacket((HCTX)lParam, wParam) per WT_PACKET message.
//
//   headerclient.exe [title]
// Prints "screen <width> <height> <tablet width> <tablet height>", "ready
// <context> <window>", every Wintab message and every packet read.
// Commands: foreground, sync <n>, quit.
#include "clients/ClientSupport.h"

using namespace client;

namespace {

constexpr WTPKT headerPacketData = PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;

struct HeaderPacket {
    DWORD pkButtons;
    LONG pkX, pkY;
    UINT pkNormalPressure;
};
static_assert(sizeof(HeaderPacket) == 16, "the layout that headerPacketData asks for");

const char* const libraryExports[] = {
    "WTInfoA",   "WTOpenA",   "WTGetA",    "WTSetA",         "WTClose",    "WTPacket",     "WTEnable",
    "WTOverlap", "WTSave",    "WTConfig",  "WTRestore",      "WTExtSet",   "WTExtGet",     "WTQueueSizeSet",
    "WTDataPeek", "WTPacketsGet", "WTMgrOpen", "WTMgrClose", "WTMgrDefContext", "WTMgrDefContextEx",
};
static_assert(sizeof libraryExports / sizeof libraryExports[0] == 20, "the library's list");

} // namespace

int wmain(int argc, wchar_t** argv) {
    HMODULE dll = loadWintab();
    for (const char* name : libraryExports) exportOf<FARPROC>(dll, name);
    auto wtInfo = exportOf<UINT(WINAPI*)(UINT, UINT, LPVOID)>(dll, "WTInfoA");
    auto wtOpen = exportOf<HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL)>(dll, "WTOpenA");
    auto wtClose = exportOf<BOOL(WINAPI*)(HCTX)>(dll, "WTClose");
    auto wtPacket = exportOf<BOOL(WINAPI*)(HCTX, UINT, LPVOID)>(dll, "WTPacket");
    auto wtQueueSizeSet = exportOf<BOOL(WINAPI*)(HCTX, int)>(dll, "WTQueueSizeSet");
    requireTabletService(wtInfo);

    HWND window = makeWindow(argc > 1 ? argv[1] : L"Sketchpad", L"SketchpadWindow");
    showInFront(window);

    LOGCONTEXTA lc{};
    wtInfo(WTI_DDCTXS, 0, &lc);
    AXIS x{}, y{};
    wtInfo(WTI_DEVICES, DVC_X, &x);
    wtInfo(WTI_DEVICES, DVC_Y, &y);
    lc.lcOptions |= CXO_MESSAGES;
    lc.lcPktData = lc.lcMoveMask = headerPacketData;
    lc.lcPktMode = 0;
    lc.lcBtnUpMask = lc.lcBtnDnMask;
    lc.lcInOrgX = lc.lcInOrgY = 0;
    lc.lcInExtX = x.axMax;
    lc.lcInExtY = y.axMax;
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    lc.lcOutOrgX = lc.lcOutOrgY = 0;
    lc.lcOutExtX = width;
    lc.lcOutExtY = -height;
    HCTX ctx = openedOrEnd(wtOpen(window, &lc, TRUE));
    wtQueueSizeSet(ctx, 256);
    say("screen %d %d %ld %ld", width, height, static_cast<long>(x.axMax), static_cast<long>(y.axMax));
    sayReady(ctx, window);

    Loop loop;
    loop.onWintab = [&](HWND, UINT offset, WPARAM wParam, LPARAM lParam) {
        sayMessage(offset, wParam, lParam);
        if (offset != WT_PACKET_OFFSET) return;
        HeaderPacket p{};
        if (wtPacket(reinterpret_cast<HCTX>(lParam), static_cast<UINT>(wParam), &p))
            sayPacket(static_cast<unsigned>(wParam), p.pkX, p.pkY, p.pkNormalPressure, p.pkButtons);
    };
    loop.onCommand = foregroundCommand(window);
    const int code = loop.run();
    wtClose(ctx);
    return code;
}
