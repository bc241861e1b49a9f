// Verbs that leave the shared regions the way a process killed or crashing
// inside a locked operation leaves them.
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "helper/Verbs.h"

#include <windows.h>

namespace {

using namespace WT;
using Args = HelperArgs;

// half-raise: take the table lock and do the first half of raising the
// lowest context (the others moved down, the raised one not yet on top),
// then wait to be terminated with the lock held.
int halfRaise(const Args&) {
    acquireLock(ctxManager.tableLock());
    ContextRecord* lowest = nullptr;
    for (auto& record : ctxManager.region()->table)
        if (record.handle != 0 && (!lowest || record.overlapOrder > lowest->overlapOrder)) lowest = &record;
    for (auto& record : ctxManager.region()->table)
        if (record.handle != 0 && &record != lowest) record.overlapOrder += 1;
    say("holding %lu", GetCurrentProcessId());
    for (;;) Sleep(1000);
}

// open-unreadable: WTOpenW with a structure that cannot be read.
int openUnreadable(const Args&) {
    HWND window = makeWindow(L"unreadable");
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
    say("opening");
    WTOpenW(window, static_cast<LPLOGCONTEXTW>(page), TRUE);
    say("opened");
    return 0;
}

const VerbRegistration halfRaiseVerb(L"half-raise", halfRaise);
const VerbRegistration openUnreadableVerb(L"open-unreadable", openUnreadable);

} // namespace
