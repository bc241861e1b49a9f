// Replays a 3D-application-style client: ANSI exports only; each of its
// windows opens a context disabled and enables (and raises) it when the window
// is activated, disabling the one it leaves; the queue grows from its size in
// steps of 16 until refused or at 500; on a packet message the context of the
// window it came to is read with WTPacketsGet.
//
//   dccclient.exe
// Commands: open <n> (a window n with its context; prints "opened <n>
// <context> <queue>"), activate <n>, close <n>, sync <n>, quit. Packets are
// printed as "pkt@<n> ...", messages as "msg ...".
#include "clients/ClientSupport.h"

#include <algorithm>
#include <cstdio>
#include <map>

using namespace client;

namespace {

constexpr WTPKT dccPacketData = PK_TIME | PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION;

struct DccPacket {
    DWORD pkTime;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX, pkY;
    UINT pkNormalPressure;
    int orAzimuth, orAltitude, orTwist;
};
static_assert(sizeof(DccPacket) == 36, "the layout that dccPacketData asks for");

constexpr int queueLimit = 500;

struct View {
    HWND window = nullptr;
    HCTX ctx = nullptr;
    int queue = 0;
};

} // namespace

int wmain() {
    HMODULE dll = loadWintab();
    auto wtInfo = exportOf<UINT(WINAPI*)(UINT, UINT, LPVOID)>(dll, "WTInfoA");
    auto wtOpen = exportOf<HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL)>(dll, "WTOpenA");
    auto wtClose = exportOf<BOOL(WINAPI*)(HCTX)>(dll, "WTClose");
    auto wtEnable = exportOf<BOOL(WINAPI*)(HCTX, BOOL)>(dll, "WTEnable");
    auto wtOverlap = exportOf<BOOL(WINAPI*)(HCTX, BOOL)>(dll, "WTOverlap");
    auto wtPacketsGet = exportOf<int(WINAPI*)(HCTX, int, LPVOID)>(dll, "WTPacketsGet");
    auto wtQueueSizeGet = exportOf<int(WINAPI*)(HCTX)>(dll, "WTQueueSizeGet");
    auto wtQueueSizeSet = exportOf<BOOL(WINAPI*)(HCTX, int)>(dll, "WTQueueSizeSet");

    std::map<int, View> views;
    int active = 0;

    auto open = [&](int n) {
        char title[32];
        std::snprintf(title, sizeof title, "Viewport %d", n);
        View v;
        v.window = WT::windowOrEnd(CreateWindowExA(0, "STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                                   nullptr, GetModuleHandleW(nullptr), nullptr));
        ShowWindow(v.window, SW_SHOW);
        LOGCONTEXTA lc{};
        wtInfo(WTI_DEFSYSCTX, 0, &lc);
        AXIS x{}, y{};
        wtInfo(WTI_DEVICES, DVC_X, &x);
        wtInfo(WTI_DEVICES, DVC_Y, &y);
        std::snprintf(lc.lcName, sizeof lc.lcName, "viewport %d", n);
        lc.lcOptions |= CXO_MESSAGES;
        lc.lcPktData = lc.lcMoveMask = dccPacketData;
        lc.lcPktMode = 0;
        lc.lcBtnUpMask = lc.lcBtnDnMask;
        lc.lcInOrgX = lc.lcInOrgY = 0;
        lc.lcInExtX = x.axMax;
        lc.lcInExtY = y.axMax;
        lc.lcOutOrgX = lc.lcOutOrgY = 0;
        lc.lcOutExtX = x.axMax;
        lc.lcOutExtY = y.axMax;
        v.ctx = wtOpen(v.window, &lc, FALSE);
        // The queue's upper bound is found only by asking.
        v.queue = wtQueueSizeGet(v.ctx);
        while (v.ctx && v.queue < queueLimit) {
            const int next = std::min(v.queue + 16, queueLimit);
            if (!wtQueueSizeSet(v.ctx, next)) {
                wtQueueSizeSet(v.ctx, v.queue);
                break;
            }
            v.queue = next;
        }
        views[n] = v;
        say("opened %d %u %d", n, static_cast<unsigned>(reinterpret_cast<uintptr_t>(v.ctx)), wtQueueSizeGet(v.ctx));
    };
    auto activate = [&](int n) {
        if (!views.count(n)) return;
        if (active && active != n && views.count(active)) wtEnable(views[active].ctx, FALSE);
        active = n;
        SetForegroundWindow(views[n].window);
        wtEnable(views[n].ctx, TRUE);
        wtOverlap(views[n].ctx, TRUE);
        say("activated %d %d", n, GetForegroundWindow() == views[n].window);
    };
    auto close = [&](int n) {
        if (!views.count(n)) return;
        BOOL closed = wtClose(views[n].ctx);
        DestroyWindow(views[n].window);
        views.erase(n);
        if (active == n) active = 0;
        say("closed %d %d", n, closed);
    };

    Loop loop;
    loop.onWintab = [&](HWND window, UINT offset, WPARAM wParam, LPARAM lParam) {
        sayMessage(offset, wParam, lParam);
        if (offset != WT_PACKET_OFFSET) return;
        for (auto& [n, v] : views) {
            if (v.window != window) continue;
            std::vector<DccPacket> buffer(static_cast<size_t>(v.queue > 0 ? v.queue : 1));
            const int got = wtPacketsGet(v.ctx, static_cast<int>(buffer.size()), buffer.data());
            for (int i = 0; i < got; ++i) {
                const DccPacket& p = buffer[static_cast<size_t>(i)];
                sayPacket(0, p.pkX, p.pkY, p.pkNormalPressure, p.pkButtons, n);
            }
        }
    };
    loop.onCommand = [&](const std::string& line) {
        char verb[16] = {};
        int n = 0;
        std::sscanf(line.c_str(), "%15s %d", verb, &n);
        const std::string v = verb;
        if (v == "open") open(n);
        if (v == "activate") activate(n);
        if (v == "close") close(n);
    };
    const int code = loop.run();
    while (!views.empty()) close(views.begin()->first);
    return code;
}
