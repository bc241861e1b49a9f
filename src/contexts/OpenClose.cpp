// WTOpenA, WTOpenW and WTClose.
#include "contexts/AnsiContext.h"
#include "contexts/ContextApi.h"
#include "contexts/LogContextText.h"
#include "contexts/MessageFilter.h"
#include "contexts/RecordTrust.h"

#include "contexts/CtxManager.h"
#include "contexts/OwnContexts.h"
#include "diag/ExportBoundary.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceScope.h"
#include "frame/ActivityTick.h"

// Opens in a fixed order: check the request, take a record, remember it for this process, let its
// messages through, announce it, then raise it. Each failure before the record is taken returns
// null with the table untouched.
static HCTX openW(HWND window, LPLOGCONTEXTW logContext, BOOL enable) {
    PerformanceScope scope("WTOpenW()");
    logDebug("WTOpenW(%x, %p, %d)", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)),
             static_cast<void*>(logContext), enable);
    if (!window || !logContext) {
        logWarn("WTOpenW() return 0 becuase !hwnd || lpLogCtx");
        return nullptr;
    }
    outLOGCONTEXT(L"WTOpenW(", logContext);
    // Read once: what is checked is what is stored and kept.
    LOGCONTEXTW requested;
    CtxManager::copyLOGCONTEXT(*logContext, requested);
    if (!WT::msgBaseAllowed(requested.lcMsgBase)) {
        logWarn("WTOpenW() return 0 because lcMsgBase %x is outside the application message range", requested.lcMsgBase);
        return nullptr;
    }
    // The marker exists before the record does: whoever checks the record finds it.
    WT::ContextMarker marker(window, requested.lcMsgBase);
    uint32_t handle = 0;
    // Only the handle is kept, not the returned record pointer: newContext has released the table
    // lock by now, so another process may change or reuse that record.
    if (!ctxManager.newContext(window, &requested, &handle) || handle == 0) return nullptr;
    ownContexts.opened(handle, window, requested, std::move(marker));
    WT::allowContextMessages(window, requested.lcMsgBase);
    // Finds the record again by its handle. The two steps above come first, so that an owner
    // acting on WT_CTXOPEN finds the context known and its message numbers let through.
    ctxManager.changeContext(handle, [enable](ContextRecord& record) {
        // CXS_ONTOP is added before the context is raised, so the open message already shows it. A
        // requested status of 0 becomes CXS_ONTOP, plus CXS_DISABLED when enable is FALSE.
        uint32_t status = record.logContext.lcStatus | CXS_ONTOP;
        status = enable ? (status & ~CXS_DISABLED) : (status | CXS_DISABLED);
        record.logContext.lcStatus = status;
        WT::postToOwner(record, WT_CTXOPEN_OFFSET, record.handle, status);
    });
    // newContext gives an order from 1 to 3, never 0, so even the first context needs this call to
    // reach the top.
    ctxManager.setTop(handle);
    logDebug("WTOpenW(hwnd=%x, ,fEnable=%d) return %u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)),
             enable, handle);
    lastActivityTick = WT::activityNow();
    return toHCTX(handle);
}

// Converts into a local structure and goes through the exported wide call, which makes the message
// base check and does the logging.
static HCTX openA(HWND window, LPLOGCONTEXTA logContext, BOOL enable) {
    if (!window || !logContext) return nullptr;
    LOGCONTEXTW wide;
    toLOGCONTEXTW(*logContext, wide);
    return WTOpenW(window, &wide, enable);
}

static BOOL closeByHandle(HCTX context) {
    PerformanceScope scope("WTClose()");
    uint32_t handle = handleOf(context);
    logDebug("WTClose(%x)", handle);
    if (handle == 0) return FALSE;
    // The result is kept until this process has forgotten the handle too; only then is it returned
    // as TRUE or FALSE.
    const int closed = ctxManager.closeContext(handle);
    // Also when another open had evicted it: the handle names nothing of ours.
    ownContexts.closed(handle);
    return closed ? TRUE : FALSE;
}

// The exports, each its body behind the boundary.
extern "C" {

HCTX WINAPI WTOpenW(HWND window, LPLOGCONTEXTW logContext, BOOL enable) {
    return WT::exportBoundary("WTOpenW", nullptr, [&] { return openW(window, logContext, enable); });
}

HCTX WINAPI WTOpenA(HWND window, LPLOGCONTEXTA logContext, BOOL enable) {
    return WT::exportBoundary("WTOpenA", nullptr, [&] { return openA(window, logContext, enable); });
}

BOOL WINAPI WTClose(HCTX context) {
    return WT::exportBoundary("WTClose", FALSE, [&] { return closeByHandle(context); });
}

} // extern "C"
