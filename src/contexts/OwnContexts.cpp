#include "contexts/OwnContexts.h"

#include "shared/PacketSize.h"

#include <algorithm>

namespace WT {

// Without this check, 0 would match the first free entry.
OwnContexts::Entry* OwnContexts::findLocked(uint32_t handle) {
    if (handle == 0) return nullptr;
    for (Entry& entry : entries_)
        if (entry.context.handle == handle) return &entry;
    return nullptr;
}

// The entry may still hold an older context, so callers must overwrite its fields. With ages 5, 3
// and 9 in a full table, the entry aged 3 is chosen.
OwnContexts::Entry& OwnContexts::freeEntryLocked() {
    for (Entry& entry : entries_)
        if (entry.context.handle == 0) return entry;
    // Full: the one set longest ago gives way.
    return *std::min_element(entries_.begin(), entries_.end(),
                             [](const Entry& a, const Entry& b) { return a.age < b.age; });
}

void OwnContexts::syncHandlesLocked() {
    for (size_t i = 0; i < capacity; ++i) {
        const OwnContext& context = entries_[i].context;
        openedHandles_[i] = context.window ? context.handle : 0;
        handles_[i] = context.handle;
        const uint32_t pktData = context.logContext.lcPktData;
        // A mode bit counts only for a field that is in the packet and has a relative form.
        const uint32_t relative = pktData & context.logContext.lcPktMode & relativeCapableFields;
        readers_[i] = OwnReader{pktData, nativePacketSizeOf(pktData), context.logContext.lcMsgBase, context.window,
                                relative, static_cast<uint32_t>(entries_[i].age)};
    }
}

void OwnContexts::opened(uint32_t handle, HWND window, const LOGCONTEXTW& logContext, ContextMarker marker) {
    if (handle == 0) return;
    SlimLock::Exclusive guard(lock_);
    SeqCount::Write change(changes_);
    Entry* entry = findLocked(handle);
    if (!entry) entry = &freeEntryLocked();
    entry->context = OwnContext{handle, window, logContext};
    entry->marker = std::move(marker);
    entry->age = ++clock_;
    syncHandlesLocked();
}

void OwnContexts::set(uint32_t handle, const LOGCONTEXTW& logContext, ContextMarker marker) {
    if (handle == 0) return;
    SlimLock::Exclusive guard(lock_);
    SeqCount::Write change(changes_);
    Entry* entry = findLocked(handle);
    if (!entry) {
        entry = &freeEntryLocked();
        entry->context = OwnContext{};
    }
    entry->context.handle = handle;
    entry->context.logContext = logContext;
    // Only the owner's marker means anything; the old message base's goes.
    entry->marker = entry->context.window ? std::move(marker) : ContextMarker();
    entry->age = ++clock_;
    syncHandlesLocked();
}

void OwnContexts::closed(uint32_t handle) {
    SlimLock::Exclusive guard(lock_);
    SeqCount::Write change(changes_);
    // An unknown handle, or 0, changes no entry.
    if (Entry* entry = findLocked(handle)) *entry = Entry{};
    syncHandlesLocked();
}

bool OwnContexts::find(uint32_t handle, OwnContext& out) const {
    if (handle == 0) return false;
    // Rare, and it copies a whole structure: the writers' lock will do.
    SlimLock::Exclusive guard(lock_);
    for (const Entry& entry : entries_) {
        if (entry.context.handle != handle) continue;
        out = entry.context;
        return true;
    }
    return false;
}

bool OwnContexts::setQueueSize(uint32_t handle, int size) {
    SlimLock::Exclusive guard(lock_);
    Entry* entry = findLocked(handle);
    if (!entry) return false;
    entry->context.queueSizeSet = true;
    entry->context.queueSize = size;
    return true;
}

bool OwnContexts::known(uint32_t handle) const {
    if (handle == 0) return false;
    SlimLock::Exclusive guard(lock_);
    for (const Entry& entry : entries_)
        if (entry.context.handle == handle) return true;
    return false;
}

bool OwnContexts::openedHere(uint32_t handle) const {
    if (handle == 0) return false;
    for (;;) {
        const uint32_t seen = changes_.readBegin();
        bool found = false;
        // Scans without the lock, so the answer counts only if no change happened meanwhile.
        for (const uint32_t& entry : openedHandles_) found = found || readOnce(entry) == handle;
        if (!changes_.changedSince(seen)) return found;
    }
}

} // namespace WT
