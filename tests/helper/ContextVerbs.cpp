// Verbs that open contexts for windows of this process and report the
// messages those windows receive.
#include "common/MessageName.h"
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "diag/Log.h"
#include "frame/Paths.h"
#include "frame/TextUtil.h"
#include "helper/Verbs.h"

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace WT;
using Args = HelperArgs;

struct OwnedWindow {
    HWND window;
    UINT msgBase;  // 0: a window without a context
};

// A message nobody asked for: an application message outside the window's
// own Wintab range, or one that would close or command it.
bool stray(const MSG& msg, UINT msgBase) {
    if (msg.message == WM_CLOSE || msg.message == WM_COMMAND || msg.message == WM_SYSCOMMAND) return true;
    if (msg.message < WM_USER || msg.message > 0xFFFF) return false;
    return msgBase == 0 || msg.message < msgBase || msg.message > msgBase + 7;
}

// Reports every Wintab message queued for our windows, in queue order, as
// "msg <window index> <name> <wParam> <lParam>", and any stray one as
// "msg <window index> STRAY <message> 0" (it is not dispatched).
void drainMessages(const std::vector<OwnedWindow>& windows) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        bool dispatch = true;
        for (size_t i = 0; i < windows.size(); ++i) {
            if (msg.hwnd != windows[i].window) continue;
            if (stray(msg, windows[i].msgBase)) {
                say("msg %u STRAY %u 0", static_cast<unsigned>(i), msg.message);
                dispatch = false;
                continue;
            }
            if (msg.message < windows[i].msgBase || msg.message > windows[i].msgBase + 7) continue;
            say("msg %u %s %lu %lu", static_cast<unsigned>(i), wintabMessageName(msg.message - windows[i].msgBase, "OTHER"),
                static_cast<unsigned long>(msg.wParam), static_cast<unsigned long>(msg.lParam));
        }
        if (dispatch) DispatchMessageW(&msg);
    }
}

// open <title> [enable] [A|W] [msgBase]: a window with a context of its own.
void openWithContext(std::istringstream& in, std::vector<OwnedWindow>& windows) {
    std::string title, form = "W";
    int enable = 1;
    unsigned msgBase = WT_DEFBASE;
    in >> title >> enable >> form >> msgBase;
    HWND window = makeWindow(toWide(title).c_str());
    LOGCONTEXTW context{};
    lstrcpyW(context.lcName, L"helper");
    context.lcMsgBase = msgBase;
    context.lcPktData = PK_X | PK_Y | PK_BUTTONS;
    HCTX handle = nullptr;
    if (form == "A") {
        LOGCONTEXTA ansi{};
        lstrcpyA(ansi.lcName, "helper");
        ansi.lcMsgBase = msgBase;
        ansi.lcPktData = context.lcPktData;
        handle = WTOpenA(window, &ansi, enable);
    } else {
        handle = WTOpenW(window, &context, enable);
    }
    windows.push_back({window, msgBase});
    uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    ContextRecord* record = ctxManager.getContext(h);
    say("opened %u %u %lu %u %u", static_cast<unsigned>(windows.size() - 1), h,
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)), record ? record->realCursor : 9u,
        record ? record->saiVersion11 : 9u);
}

// contexts: runs commands from standard input, one per line, answering each:
//   open <title> [enable] [A|W] [msgBase]  -> opened <index> <handle> <window> <realCursor> <saiVersion11>
//   window <title>  -> window <index> <window> (a window without a context)
//   close <handle> / overlap <handle> <toTop> / enable <handle> <on>  -> result <n>
//   destroy <index> / front <index>  -> result 1
//   sync  -> the queued messages, then "synced"
//   quit
int contexts(const Args&) {
    std::vector<OwnedWindow> windows;
    std::string line;
    while (readCommand(line)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "quit") break;
        if (verb == "open") {
            openWithContext(in, windows);
        } else if (verb == "close" || verb == "overlap" || verb == "enable") {
            unsigned long handle = 0, flag = 0;
            in >> handle >> flag;
            HCTX context = reinterpret_cast<HCTX>(static_cast<uintptr_t>(handle));
            BOOL result = verb == "close" ? WTClose(context)
                          : verb == "overlap" ? WTOverlap(context, static_cast<BOOL>(flag))
                                              : WTEnable(context, static_cast<BOOL>(flag));
            say("result %d", result);
        } else if (verb == "window") {
            std::string title;
            in >> title;
            HWND window = makeWindow(toWide(title).c_str());
            windows.push_back({window, 0});
            say("window %u %lu", static_cast<unsigned>(windows.size() - 1),
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
        } else if (verb == "destroy" || verb == "front") {
            size_t index = 0;
            in >> index;
            if (index < windows.size()) {
                if (verb == "destroy") DestroyWindow(windows[index].window);
                else SetForegroundWindow(windows[index].window);
            }
            say("result 1");
        } else if (verb == "sync") {
            drainMessages(windows);
            say("synced");
        } else {
            say("unknown %s", verb.c_str());
        }
    }
    return 0;
}

// process-names: reports this executable's names.
int processNames(const Args&) {
    say("base %s", toNarrow(processBaseName()).c_str());
    say("file %s", toNarrow(processFileName()).c_str());
    return 0;
}

// manager-open: one manager call, whose Log line goes to this process's Log.
int managerOpen(const Args&) {
    SetLastError(0);
    HMGR manager = WTMgrOpen(reinterpret_cast<HWND>(0x1234), 0x7FF0);
    say("manager %lu %lu %d", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(manager)), GetLastError(),
        plainLog.isOn() ? 1 : 0);
    return 0;
}

const VerbRegistration contextsVerb(L"contexts", contexts);
const VerbRegistration processNamesVerb(L"process-names", processNames);
const VerbRegistration managerOpenVerb(L"manager-open", managerOpen);

} // namespace
