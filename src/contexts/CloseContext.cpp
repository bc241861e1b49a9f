// Freeing a context's record.
#include "contexts/CtxManager.h"

int CtxManager::closeContext(uint32_t handle) {
    if (handle == 0 || !region_) return 0;
    TableLock lock(*this, TableLock::writing);
    ContextRecord* record = findLocked(handle);
    if (!record) return 0;
    // Sinking it first hands the top to the next context.
    moveToBottom(static_cast<uint32_t>(record - region_->table));
    post(*record, WT_CTXCLOSE_OFFSET, record->logContext.lcStatus);
    resetRecord(*record);
    return 1;
}
