// Taking a record of the table for a newly opened context.
#include "contexts/ApplicationRules.h"
#include "contexts/CtxManager.h"
#include "contexts/RecordTrust.h"

#include "contexts/OwnContexts.h"
#include "diag/LogCalls.h"
#include "shared/PacketSize.h"

void CtxManager::post(const ContextRecord& record, UINT offset, LPARAM lParam) {
    WT::postToOwner(record, offset, record.handle, lParam);
}

// Another process may have moved the handle counter back: a handle is never
// 0, nor one that a record holds, nor one this process still knows (a
// program may hold it for a context that was evicted, and read with the
// layout it gave that one).
uint32_t CtxManager::drawHandleLocked() {
    for (int tries = 0; tries < 8; ++tries) {
        const uint32_t handle = nextHandle();
        if (handle != 0 && !handleInUseLocked(handle) && !ownContexts.known(handle)) return handle;
    }
    return 0;
}

ContextRecord* CtxManager::newContext(HWND window, const LOGCONTEXTW* logContext, uint32_t* handleOut) {
    logDebug("WTContextManager::newContext(%x, %x)", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)),
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(logContext)));
    if (handleOut) *handleOut = 0;
    if (!region_ || !logContext) return nullptr;
    // The rules depend only on the window and this process, so they are
    // decided before the lock: reading a title may send WM_GETTEXT to another
    // thread, and no process should wait on that (or on a file) for the table.
    uint32_t realCursor = realCursorRule(window);
    uint32_t saiVersion11 = saiVersion11Rule();
    // The caller's structure is read before the lock too: a bad pointer then
    // faults with no record half filled in.
    LOGCONTEXTW requested;
    copyLOGCONTEXT(*logContext, requested);

    TableLock lock(*this, TableLock::writing);
    uint32_t newOrder = 1;
    for (const auto& record : region_->table)
        if (record.handle != 0 && record.overlapOrder + 1 > newOrder) newOrder = record.overlapOrder + 1;
    if (newOrder > 3) newOrder = 3;

    ContextRecord* chosen = nullptr;
    for (auto& record : region_->table) {
        if (record.handle == 0 || record.overlapOrder == 3) {
            chosen = &record;
            break;
        }
    }
    if (!chosen) return nullptr;

    // A full table gives up its lowest context.
    if (chosen->handle != 0 && chosen->ownerWindow != 0 && IsWindow(chosen->window()))
        post(*chosen, WT_CTXCLOSE_OFFSET, chosen->logContext.lcStatus);

    resetRecord(*chosen);
    const uint32_t handle = drawHandleLocked();
    if (handle == 0) return nullptr;
    chosen->handle = handle;
    // The window's 32-bit value, sign-extended, in processes of either width.
    chosen->ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
    chosen->ownerProcessId = GetCurrentProcessId();
    chosen->packetSize = packetSizeOf(requested.lcPktData);
    chosen->overlapOrder = newOrder;
    chosen->saiVersion11 = saiVersion11;
    copyLOGCONTEXT(requested, chosen->logContext);
    chosen->realCursor = realCursor;
    if (handleOut) *handleOut = chosen->handle;
    return chosen;
}
