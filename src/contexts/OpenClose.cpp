// WTOpenA, WTOpenW and WTClose.
#include "contexts/AnsiContext.h"
#include "contexts/ContextApi.h"
#include "contexts/LogContextText.h"
#include "contexts/MessageFilter.h"

#include "delivery/ActivityTick.h"
#include "diag/ExportBoundary.h"
#include "diag/PerformanceScope.h"
#include "frame/Globals.h"

static HCTX openW(HWND window, LPLOGCONTEXTW logContext, BOOL enable) {
    PerformanceScope scope("WTOpenW()");
    logDebug("WTOpenW(%x, %p, %d)", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)),
             static_cast<void*>(logContext), enable);
    if (!window || !logContext) {
        logWarn("WTOpenW() return 0 becuase !hwnd || lpLogCtx");
        return nullptr;
    }
    outLOGCONTEXT(L"WTOpenW(", logContext);
    const UINT msgBase = logContext->lcMsgBase;
    uint32_t handle = 0;
    if (!ctxManager.newContext(window, logContext, &handle) || handle == 0) return nullptr;
    WT::allowContextMessages(window, msgBase);
    ctxManager.withContext(handle, [enable](ContextRecord& record) {
        uint32_t status = record.logContext.lcStatus | CXS_ONTOP;
        status = enable ? (status & ~CXS_DISABLED) : (status | CXS_DISABLED);
        record.logContext.lcStatus = status;
        PostMessageW(record.window(), record.logContext.lcMsgBase + WT_CTXOPEN_OFFSET, record.handle, status);
    });
    ctxManager.setTop(handle);
    logDebug("WTOpenW(hwnd=%x, ,fEnable=%d) return %u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)),
             enable, handle);
    lastActivityTick = WT::activityNow();
    return toHCTX(handle);
}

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
    return handle != 0 && ctxManager.closeContext(handle) ? TRUE : FALSE;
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
