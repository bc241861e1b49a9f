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

// The program's windows, each with its context, one of them active.
class Viewports {
public:
    explicit Viewports(HMODULE dll)
        : wtInfo(exportOf<UINT(WINAPI*)(UINT, UINT, LPVOID)>(dll, "WTInfoA")),
          wtOpen(exportOf<HCTX(WINAPI*)(HWND, LOGCONTEXTA*, BOOL)>(dll, "WTOpenA")),
          wtClose(exportOf<BOOL(WINAPI*)(HCTX)>(dll, "WTClose")),
          wtEnable(exportOf<BOOL(WINAPI*)(HCTX, BOOL)>(dll, "WTEnable")),
          wtOverlap(exportOf<BOOL(WINAPI*)(HCTX, BOOL)>(dll, "WTOverlap")),
          wtPacketsGet(exportOf<int(WINAPI*)(HCTX, int, LPVOID)>(dll, "WTPacketsGet")),
          wtQueueSizeGet(exportOf<int(WINAPI*)(HCTX)>(dll, "WTQueueSizeGet")),
          wtQueueSizeSet(exportOf<BOOL(WINAPI*)(HCTX, int)>(dll, "WTQueueSizeSet")) {}

    void open(int n) {
        char title[32];
        std::snprintf(title, sizeof title, "Viewport %d", n);
        View v;
        v.window = WT::windowOrEnd(CreateWindowExA(0, "STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                                   nullptr, GetModuleHandleW(nullptr), nullptr));
        ShowWindow(v.window, SW_SHOW);
        LOGCONTEXTA lc = viewportContext(n);
        v.ctx = wtOpen(v.window, &lc, FALSE);
        v.queue = growQueue(v.ctx);
        views_[n] = v;
        say("opened %d %u %d", n, static_cast<unsigned>(reinterpret_cast<uintptr_t>(v.ctx)), wtQueueSizeGet(v.ctx));
    }

    void activate(int n) {
        if (!views_.count(n)) return;
        if (active_ && active_ != n && views_.count(active_)) wtEnable(views_[active_].ctx, FALSE);
        active_ = n;
        SetForegroundWindow(views_[n].window);
        wtEnable(views_[n].ctx, TRUE);
        wtOverlap(views_[n].ctx, TRUE);
        say("activated %d %d", n, GetForegroundWindow() == views_[n].window);
    }

    void close(int n) {
        if (!views_.count(n)) return;
        BOOL closed = wtClose(views_[n].ctx);
        DestroyWindow(views_[n].window);
        views_.erase(n);
        if (active_ == n) active_ = 0;
        say("closed %d %d", n, closed);
    }

    void closeAll() {
        while (!views_.empty()) close(views_.begin()->first);
    }

    // A packet message: the context of the window it came to is read.
    void onPacket(HWND window) {
        for (auto& [n, v] : views_) {
            if (v.window != window) continue;
            std::vector<DccPacket> buffer(static_cast<size_t>(v.queue > 0 ? v.queue : 1));
            const int got = wtPacketsGet(v.ctx, static_cast<int>(buffer.size()), buffer.data());
            for (int i = 0; i < got; ++i) {
                const DccPacket& p = buffer[static_cast<size_t>(i)];
                sayPacket(0, p.pkX, p.pkY, p.pkNormalPressure, p.pkButtons, n);
            }
        }
    }

private:
    LOGCONTEXTA viewportContext(int n) {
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
        return lc;
    }

    // The queue's upper bound is found only by asking.
    int growQueue(HCTX ctx) {
        int queue = wtQueueSizeGet(ctx);
        while (ctx && queue < queueLimit) {
            const int next = std::min(queue + 16, queueLimit);
            if (!wtQueueSizeSet(ctx, next)) {
                wtQueueSizeSet(ctx, queue);
                break;
            }
            queue = next;
        }
        return queue;
    }

    UINT(WINAPI* wtInfo)(UINT, UINT, LPVOID);
    HCTX(WINAPI* wtOpen)(HWND, LOGCONTEXTA*, BOOL);
    BOOL(WINAPI* wtClose)(HCTX);
    BOOL(WINAPI* wtEnable)(HCTX, BOOL);
    BOOL(WINAPI* wtOverlap)(HCTX, BOOL);
    int(WINAPI* wtPacketsGet)(HCTX, int, LPVOID);
    int(WINAPI* wtQueueSizeGet)(HCTX);
    BOOL(WINAPI* wtQueueSizeSet)(HCTX, int);
    std::map<int, View> views_;
    int active_ = 0;
};

} // namespace

int wmain() {
    Viewports views(loadWintab());
    Loop loop;
    loop.onWintab = [&](HWND window, UINT offset, WPARAM wParam, LPARAM lParam) {
        sayMessage(offset, wParam, lParam);
        if (offset == WT_PACKET_OFFSET) views.onPacket(window);
    };
    loop.onCommand = [&](const std::string& line) {
        char verb[16] = {};
        int n = 0;
        std::sscanf(line.c_str(), "%15s %d", verb, &n);
        const std::string v = verb;
        if (v == "open") views.open(n);
        if (v == "activate") views.activate(n);
        if (v == "close") views.close(n);
    };
    const int code = loop.run();
    views.closeAll();
    return code;
}
