// WTEnable and WTOverlap.
#include "contexts/AnsiContext.h"
#include "contexts/ContextApi.h"
#include "contexts/RecordTrust.h"

#include "contexts/CtxManager.h"
#include "diag/ExportBoundary.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceScope.h"
#include "shared/LoopArray.h"

static BOOL enableContext(HCTX context, BOOL enable) {
    PerformanceScope scope("WTEnable()");
    uint32_t handle = handleOf(context);
    logDebug("WTEnable(%x, %d)", handle, enable);
    bool onTop = false;
    bool found = ctxManager.changeContext(handle, [&](ContextRecord& record) {
        uint32_t status = record.logContext.lcStatus;
        bool disabled = (status & CXS_DISABLED) != 0;
        status = enable ? (status & ~CXS_DISABLED) : (status | CXS_DISABLED);
        record.logContext.lcStatus = status;
        // A call that finds the state already as asked repeats the context's
        // overlap message; a change of the bit announces nothing.
        if (disabled == !enable)
            WT::postToOwner(record, WT_CTXOVERLAP_OFFSET, record.handle, status);
        onTop = record.overlapOrder == 0;
    });
    if (!found) return FALSE;
    // A disabled top context drops what it has not read.
    if (!enable && onTop) loopArray.clear();
    return TRUE;
}

static BOOL overlapContext(HCTX context, BOOL toTop) {
    PerformanceScope scope("WTOverlap()");
    uint32_t handle = handleOf(context);
    logDebug("WTOverlap(%x, %d)", handle, toTop);
    if (handle == 0) return FALSE;
    return toTop ? ctxManager.setTop(handle) : ctxManager.setBottom(handle);
}

// The exports, each its body behind the boundary.
extern "C" {

BOOL WINAPI WTEnable(HCTX context, BOOL enable) {
    return WT::exportBoundary("WTEnable", FALSE, [&] { return enableContext(context, enable); });
}

BOOL WINAPI WTOverlap(HCTX context, BOOL toTop) {
    return WT::exportBoundary("WTOverlap", FALSE, [&] { return overlapContext(context, toTop); });
}

} // extern "C"
