// Verbs for the tests that pair processes of the two widths: the helper of
// the other build folder acts as the application, or tells its width.
#include "common/NotReady.h"
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "frame/TextUtil.h"
#include "helper/Verbs.h"
#include "support/CrossWidthApp.h"

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

using namespace WT;

unsigned widthBits() { return static_cast<unsigned>(sizeof(void*) * 8); }

// width: "width 32" or "width 64".
int width(const HelperArgs&) {
    say("width %u", widthBits());
    return 0;
}

// xw-app <title> <lcPktData>: a foreground window with an open context.
// Prints "opened <handle> <window> <width>", then answers commands:
//   sync            -> "msg <NAME> <wParam> <lParam>" per queued message, "synced"
//   get <n>         -> the packets of WTPacketsGet, then "got <n> clean|overrun"
//   ctx <handle>    -> "ctx <handle> <found> <name> <lcPktData> <overlap order>"
//   close <handle>  -> "closed <result>"
//   top             -> "overlap <result>" (our own context to the top)
//   quit
int crossWidthApp(const HelperArgs& args) {
    std::wstring title = args.size() > 0 ? args[0] : L"cross width app";
    UINT pktData = static_cast<UINT>(number(args, 1, fullPacketData));
    CrossWidthApp app([](HWND window) { return windowOrEnd(window); });
    bool ok = app.open(title.c_str(), pktData);
    say("opened %u %lld %u%s", static_cast<unsigned>(handleValue(app.context())), app.windowValue(), widthBits(),
        ok ? "" : " failed");
    std::string line;
    while (readCommand(line)) {
        std::istringstream in(line);
        std::string verb;
        unsigned long long n = 0;
        in >> verb >> n;
        if (verb == "quit") break;
        if (verb == "sync") {
            for (const std::string& m : app.messages()) say("msg %s", m.c_str());
            say("synced");
        } else if (verb == "get") {
            for (const std::string& p : app.packets(static_cast<int>(n))) say("%s", p.c_str());
        } else if (verb == "ctx") {
            LOGCONTEXTW lc{};
            HCTX other = reinterpret_cast<HCTX>(static_cast<uintptr_t>(n));
            BOOL found = WTGetW(other, &lc);
            say("ctx %llu %d %s %x %d", n, found, toNarrow(lc.lcName).c_str(), lc.lcPktData,
                ctxManager.getOverlapOrder(static_cast<uint32_t>(n)));
        } else if (verb == "close") {
            say("closed %d", WTClose(reinterpret_cast<HCTX>(static_cast<uintptr_t>(n))));
        } else if (verb == "top") {
            say("overlap %d", WTOverlap(app.context(), TRUE));
        } else {
            say("unknown %s", verb.c_str());
        }
    }
    return 0;
}

const VerbRegistration widthVerb(L"width", width);
const VerbRegistration crossWidthAppVerb(L"xw-app", crossWidthApp);

} // namespace
