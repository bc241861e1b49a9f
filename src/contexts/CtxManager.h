// The process's view of the shared context table.
#pragma once

#include "contexts/RecordTrust.h"
#include "frame/SeqCount.h"
#include "shared/ContextRecord.h"
#include "shared/RegionNames.h"
#include "shared/SharedMapping.h"
#include "shared/WriterFlag.h"

#include <windows.h>
#include <cstdint>
#include <optional>

class CtxManager;

// What a read of packets needs of a context's record: whether it is on top,
// the cursor its reader last saw, and what it says of its owner.
struct ContextGlance {
    uint32_t overlapOrder = contextTableSize;
    int32_t lastCursor = -1;
    WT::RecordKey key;
};

// Holds the table lock. A table that a holder left half changed when it died
// (terminated inside an operation) is put right before anyone reads it; one
// that holds records that cannot be right is put right before a write. The
// driver's own lookups take it as the writer, ahead of polling readers.
class TableLock {
public:
    enum Use { reading, writing };
    explicit TableLock(CtxManager& manager, Use use = reading, LockRole role = LockRole::reader);
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    FlaggedLockGuard guard_;
};

class CtxManager {
public:
    explicit CtxManager(const wchar_t* regionName = contextRegionName);
    ~CtxManager();
    CtxManager(const CtxManager&) = delete;
    CtxManager& operator=(const CtxManager&) = delete;

    // False when the region could not be created or mapped; every operation
    // then reports failure.
    bool mapped() const { return region_ != nullptr; }
    ContextRegion* region() const { return region_; }
    TabletInfo* tabletInfo() const { return region_ ? &region_->tabletInfo : nullptr; }
    LockWord* tableLock() const { return region_ ? &region_->tableLock : nullptr; }

    uint32_t nextHandle();
    static void copyLOGCONTEXT(const LOGCONTEXTW& source, LOGCONTEXTW& destination);

    // Lookups. The record pointer stays valid but may change once the lock is
    // released; changes go through withContext.
    ContextRecord* getContext(uint32_t handle);
    int32_t getOverlapOrder(uint32_t handle);
    bool getContextOnTop(uint32_t handle, ContextRecord** record = nullptr);
    ContextRecord* getContextByWnd(HWND window);

    // Runs `action(record)` under the table lock if a record still holds the
    // handle, so a record closed or reused by another process is never touched.
    // changeContext is for actions that write the record.
    template <class Action>
    bool withContext(uint32_t handle, Action&& action) {
        return onContext(handle, TableLock::reading, action);
    }
    template <class Action>
    bool changeContext(uint32_t handle, Action&& action) {
        return onContext(handle, TableLock::writing, action);
    }
    // A read of a context this process opened or set: what the record says
    // of its owner is not asked, as the caller uses only what it gave itself.
    template <class Action>
    bool withOwnContext(uint32_t handle, Action&& action) {
        return onContext(handle, TableLock::reading, action, true);
    }

    // The record of the handle as a lookup would find it (`own`: as
    // withOwnContext would, and without the key's message base, which only
    // the trust of another process's record needs), read without the table
    // lock while nobody holds
    // it: programs poll once per frame and the driver takes the lock for
    // every report. Under the lock when a holder is in the table, or changes
    // the record meanwhile.
    // Inline: every read asks it.
    bool glance(uint32_t handle, ContextGlance& out, bool own = false);

    // Runs `action(region)` on the whole region under the table lock.
    template <class Action>
    bool withTable(Action&& action) {
        if (!region_) return false;
        TableLock lock(*this);
        action(*region_);
        return true;
    }

    // Opening, closing and the overlap order. newContext also hands back the
    // handle it drew, since the record may be reused once the lock is gone.
    ContextRecord* newContext(HWND window, const LOGCONTEXTW* logContext, uint32_t* handle = nullptr);
    int closeContext(uint32_t handle);
    int setTop(uint32_t handle);
    int setBottom(uint32_t handle);

private:
    friend class TableLock;
    template <class Action>
    bool onContext(uint32_t handle, TableLock::Use use, Action& action, bool own = false) {
        if (handle == 0 || !region_) return false;
        TableLock lock(*this, use);
        ContextRecord* record = findLocked(handle, own);
        if (!record) return false;
        action(*record);
        return true;
    }
    // Restores the table's invariants (lock held): records that cannot be
    // right freed, free records reset, the used ones numbered 0..n-1 in their
    // present order, packet sizes matching their layouts, no handle above the
    // last one drawn. A consistent table is left as it is.
    void repairLocked();
    // Whether the table holds those invariants (lock held).
    bool soundLocked();
    // A used record that a lookup may answer with: in its place, in the
    // order, and not impossible by what it says of its owner.
    bool plausibleLocked(const ContextRecord& record, uint32_t index, bool fresh = false, bool own = false) const;
    ContextRecord* findLocked(uint32_t handle, bool own = false);
    bool glanceLocked(uint32_t handle, ContextGlance& out, bool own);
    // The look without the lock; busy when a holder was inside the table.
    enum class Glance { found, absent, busy };
    Glance glanceFree(uint32_t handle, ContextGlance& out, bool own) const;
    // The table was busy: the holder is given a moment to leave before the
    // look is taken under the lock. By value: a caller's glance whose address
    // went out of line would live on the stack on every read.
    std::optional<ContextGlance> glanceBusy(uint32_t handle, bool own);
    // The message base lies on a cache line of its own: read only for the
    // trust of another process's record.
    static void glanceAt(const ContextRecord& record, ContextGlance& out, bool own) {
        out.overlapOrder = WT::readOnce(record.overlapOrder);
        out.lastCursor = WT::readOnce(record.lastCursor);
        out.key.owner = WT::readOnce(record.ownerProcessId);
        out.key.window = static_cast<uint32_t>(WT::readOnce(record.ownerWindow));
        out.key.msgBase = own ? 0 : WT::readOnce(record.logContext.lcMsgBase);
        out.key.handle = WT::readOnce(record.handle);
    }
    bool handleInUseLocked(uint32_t handle) const;
    uint32_t drawHandleLocked();
    void moveToTop(uint32_t slot);
    void moveToBottom(uint32_t slot);
    static void resetRecord(ContextRecord& record);
    // Posts lcMsgBase + offset to the record's owner window.
    static void post(const ContextRecord& record, UINT offset, LPARAM lParam);

    SharedMapping mapping_;
    ContextRegion* region_ = nullptr;
};

inline CtxManager::Glance CtxManager::glanceFree(uint32_t handle, ContextGlance& out, bool own) const {
    // A free lock: no holder is inside the table, and one that died inside
    // it was put right by the next that took the lock. A record keeps its
    // handle until it is closed, and handles are not drawn twice, so a record
    // that held it before and after held it throughout; what was read in
    // between is what a locked look-up would have found a moment ago.
    if (WT::readOnce(region_->tableLock) != 0) return Glance::busy;
    for (uint32_t i = 0; i < contextTableSize; ++i) {
        const ContextRecord& record = region_->table[i];
        if (WT::readOnce(record.handle) != handle) continue;
        const uint32_t slotIndex = WT::readOnce(record.slotIndex);
        glanceAt(record, out, own);
        if (out.key.handle != handle || WT::readOnce(region_->tableLock) != 0) return Glance::busy;
        if (slotIndex != i || out.overlapOrder >= contextTableSize) return Glance::absent;
        return own || WT::trustOf(out.key).trust != WT::RecordTrust::impossible ? Glance::found : Glance::absent;
    }
    return Glance::absent;
}

inline bool CtxManager::glance(uint32_t handle, ContextGlance& out, bool own) {
    if (handle == 0 || !region_) return false;
    ContextGlance seen;
    const Glance state = glanceFree(handle, seen, own);
    if (state == Glance::absent) return false;
    if (state == Glance::busy) {
        const std::optional<ContextGlance> locked = glanceBusy(handle, own);
        if (!locked) return false;
        seen = *locked;
    }
    out = seen;
    return true;
}

// The process-wide view of the context table.
extern CtxManager ctxManager;
