// The overlap order: which context is on top and receives the packets.
#include "contexts/CtxManager.h"

#include "diag/PerformanceScope.h"
#include "shared/LoopArray.h"

namespace {

// The two flags change together, here and in becomeOnTop, so a moved record never carries both.
void becomeObscured(ContextRecord& record) {
    record.logContext.lcStatus = (record.logContext.lcStatus & ~CXS_ONTOP) | CXS_OBSCURED;
}

void becomeOnTop(ContextRecord& record) {
    record.logContext.lcStatus = (record.logContext.lcStatus & ~CXS_OBSCURED) | CXS_ONTOP;
}

} // namespace

// The caller holds the table lock for writing. With A, B and C at 0, 1 and 2, raising C moves A to
// 1 and B to 2, then C takes 0.
void CtxManager::moveToTop(uint32_t slot) {
    ContextRecord& raised = region_->table[slot];
    uint32_t place = raised.overlapOrder;
    // Already on top: no message is sent and the queued packets are kept.
    if (place == 0) return;
    for (auto& record : region_->table) {
        if (record.handle == 0 || record.overlapOrder >= place) continue;
        // Only the old top context goes from 0 to 1, so it alone is told that it lost proximity
        // and is now obscured.
        if (++record.overlapOrder == 1) {
            becomeObscured(record);
            post(record, WT_PROXIMITY_OFFSET, 0);
            post(record, WT_CTXOVERLAP_OFFSET, record.logContext.lcStatus);
        }
    }
    raised.overlapOrder = 0;
    becomeOnTop(raised);
    post(raised, WT_CTXOVERLAP_OFFSET, raised.logContext.lcStatus);
    // Packets queued for the previous top context are not for this one.
    loopArray.clear();
}

// Also needs the writing lock. With A, B and C at 0, 1 and 2, lowering A moves B to 0 and C to 1,
// and A takes 2.
void CtxManager::moveToBottom(uint32_t slot) {
    ContextRecord& lowered = region_->table[slot];
    uint32_t place = lowered.overlapOrder;
    if (place == 3) return;
    if (place == 0) {
        becomeObscured(lowered);
        post(lowered, WT_CTXOVERLAP_OFFSET, lowered.logContext.lcStatus);
    }
    // Collects the highest order found before the shift; the lowered context takes that place, so
    // no gap is left.
    uint32_t lowest = place;
    for (auto& record : region_->table) {
        if (record.handle == 0 || record.overlapOrder <= place) continue;
        if (record.overlapOrder > lowest) lowest = record.overlapOrder;
        if (--record.overlapOrder == 0) {
            becomeOnTop(record);
            post(record, WT_CTXOVERLAP_OFFSET, record.logContext.lcStatus);
            loopArray.clear();
        }
    }
    lowered.overlapOrder = lowest;
}

int CtxManager::setTop(uint32_t handle) {
    PerformanceScope scope("CtxManager::setTop()");
    if (handle == 0 || !region_) return 0;
    TableLock lock(*this, TableLock::writing);
    ContextRecord* record = findLocked(handle);
    if (!record) return 0;
    moveToTop(static_cast<uint32_t>(record - region_->table));
    return 1;
}

// Returns 1 whenever the handle is found, even if the context was already last.
int CtxManager::setBottom(uint32_t handle) {
    if (handle == 0 || !region_) return 0;
    TableLock lock(*this, TableLock::writing);
    ContextRecord* record = findLocked(handle);
    if (!record) return 0;
    moveToBottom(static_cast<uint32_t>(record - region_->table));
    return 1;
}
