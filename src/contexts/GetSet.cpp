// WTGetA, WTGetW, WTSetA and WTSetW.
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
#include "shared/PacketSize.h"

static BOOL getW(HCTX context, LPLOGCONTEXTW logContext) {
    PerformanceScope scope("WTGetW()");
    uint32_t handle = handleOf(context);
    logDebug("WTGetW(%x, %x)", handle, static_cast<unsigned>(reinterpret_cast<uintptr_t>(logContext)));
    if (handle == 0 || !logContext) return FALSE;
    // Copied under the table lock into a local first: the caller's memory is
    // never written while the lock is held.
    LOGCONTEXTW copy;
    if (!ctxManager.withContext(handle, [&](ContextRecord& record) { CtxManager::copyLOGCONTEXT(record.logContext, copy); }))
        return FALSE;
    // A context this process opened or set is described as it gave it, with
    // the status the table keeps: a program may size its packet buffers by
    // what it reads here, and another process may have rewritten the record.
    WT::OwnContext own;
    if (ownContexts.find(handle, own)) {
        own.logContext.lcStatus = copy.lcStatus;
        copy = own.logContext;
    }
    CtxManager::copyLOGCONTEXT(copy, *logContext);
    outLOGCONTEXT(L"WTGetW()", logContext);
    return TRUE;
}

static BOOL getA(HCTX context, LPLOGCONTEXTA logContext) {
    PerformanceScope scope("WTGetA()");
    uint32_t handle = handleOf(context);
    logDebug("WTGetA(%x, %x)", handle, static_cast<unsigned>(reinterpret_cast<uintptr_t>(logContext)));
    if (handle == 0 || !logContext) return FALSE;
    LOGCONTEXTW wide;
    if (!WTGetW(context, &wide)) return FALSE;
    toLOGCONTEXTA(wide, *logContext);
    return TRUE;
}

static BOOL setW(HCTX context, LPLOGCONTEXTW logContext) {
    PerformanceScope scope("WTSetW()");
    uint32_t handle = handleOf(context);
    logDebug("WTSetW(%x, %x)", handle, static_cast<unsigned>(reinterpret_cast<uintptr_t>(logContext)));
    if (handle == 0 || !logContext) return FALSE;
    outLOGCONTEXT(L"WTSetW()", logContext);
    LOGCONTEXTW copy;
    CtxManager::copyLOGCONTEXT(*logContext, copy);
    if (!WT::msgBaseAllowed(copy.lcMsgBase)) return FALSE;
    // The owner marks its new message base before the record shows it.
    WT::OwnContext own;
    const bool opened = ownContexts.find(handle, own) && own.window;
    WT::ContextMarker marker = opened ? WT::ContextMarker(own.window, copy.lcMsgBase) : WT::ContextMarker();
    bool found = ctxManager.changeContext(handle, [&](ContextRecord& record) {
        CtxManager::copyLOGCONTEXT(copy, record.logContext);
        record.packetSize = packetSizeOf(copy.lcPktData);
        ownContexts.set(handle, copy, std::move(marker));
    });
    // Only the window this process opened the context for.
    if (found && opened) WT::allowContextMessages(own.window, copy.lcMsgBase);
    return found ? TRUE : FALSE;
}

static BOOL setA(HCTX context, LPLOGCONTEXTA logContext) {
    PerformanceScope scope("WTSetA()");
    if (!context || !logContext) return FALSE;
    LOGCONTEXTW wide;
    toLOGCONTEXTW(*logContext, wide);
    return WTSetW(context, &wide);
}

// The exports, each its body behind the boundary.
extern "C" {

BOOL WINAPI WTGetW(HCTX context, LPLOGCONTEXTW logContext) {
    return WT::exportBoundary("WTGetW", FALSE, [&] { return getW(context, logContext); });
}

BOOL WINAPI WTGetA(HCTX context, LPLOGCONTEXTA logContext) {
    return WT::exportBoundary("WTGetA", FALSE, [&] { return getA(context, logContext); });
}

BOOL WINAPI WTSetW(HCTX context, LPLOGCONTEXTW logContext) {
    return WT::exportBoundary("WTSetW", FALSE, [&] { return setW(context, logContext); });
}

BOOL WINAPI WTSetA(HCTX context, LPLOGCONTEXTA logContext) {
    return WT::exportBoundary("WTSetA", FALSE, [&] { return setA(context, logContext); });
}

} // extern "C"
