// What this process itself gave for the contexts it opened or last set: the
// whole LOGCONTEXT (layout, message base, options) and, for those it opened,
// the window. Its reads, its WTGet and its own messages use these: the shared
// record may have been changed by any process since.
#pragma once

#include "contexts/ContextMarker.h"
#include "frame/SeqCount.h"
#include "frame/SlimLock.h"
#include "frame/Wintab.h"

#include <windows.h>
#include <array>
#include <cstdint>

namespace WT {

struct OwnContext {
    uint32_t handle = 0;
    HWND window = nullptr;  // null: set by this process, opened by another
    LOGCONTEXTW logContext{};
    // What WTQueueSizeSet gave here; not set until it is called.
    bool queueSizeSet = false;
    int queueSize = 0;
};

// What a read needs: the layout and its stride in the reader's buffer, and
// where its cursor messages go; the fields asked for as changes, and which
// open or set of the context the read follows (a new one starts its changes
// afresh).
struct OwnReader {
    uint32_t pktData = 0;
    uint32_t packetSize = 0;
    uint32_t msgBase = 0;
    HWND window = nullptr;
    uint32_t relative = 0;
    uint32_t generation = 0;
};

class OwnContexts {
public:
    // A context this process opened, with the marker for its window.
    void opened(uint32_t handle, HWND window, const LOGCONTEXTW& logContext, ContextMarker marker);
    // This process set the context; a context it opened keeps its window
    // and takes the marker for its new message base.
    void set(uint32_t handle, const LOGCONTEXTW& logContext, ContextMarker marker);
    // Forgotten only here: a program may hold the handle of a context that
    // another open evicted, and it still reads in the layout it gave.
    void closed(uint32_t handle);

    bool find(uint32_t handle, OwnContext& out) const;
    // Keeps the queue size this process gave; false for a context it neither
    // opened nor set.
    bool setQueueSize(uint32_t handle, int size);
    // Inline: every read asks it.
    bool reader(uint32_t handle, OwnReader& out) const;
    // A context this process opened (not only set).
    bool openedHere(uint32_t handle) const;
    // Opened or set here, and not closed.
    bool known(uint32_t handle) const;

private:
    struct Entry {
        OwnContext context;
        ContextMarker marker;
        uint64_t age = 0;
    };
    Entry* findLocked(uint32_t handle);
    Entry& freeEntryLocked();

    // Writers take the lock; readers, one per packet read, take none.
    mutable SlimLock lock_;
    SeqCount changes_;
    // Only four records exist: more entries than this are of contexts long
    // gone; the one set longest ago gives way.
    static constexpr size_t capacity = 16;
    std::array<Entry, capacity> entries_{};
    // The handles of the contexts opened here, and of all, side by side, and
    // what a read needs of each, for the scans of every lookup and read: a
    // few cache lines rather than one per entry.
    std::array<uint32_t, capacity> openedHandles_{};
    std::array<uint32_t, capacity> handles_{};
    std::array<OwnReader, capacity> readers_{};
    void syncHandlesLocked();
    uint64_t clock_ = 0;
};

inline bool OwnContexts::reader(uint32_t handle, OwnReader& out) const {
    if (handle == 0) return false;
    for (;;) {
        const uint32_t seen = changes_.readBegin();
        bool found = false;
        for (size_t i = 0; i < capacity; ++i) {
            if (readOnce(handles_[i]) != handle) continue;
            out.pktData = readOnce(readers_[i].pktData);
            out.packetSize = readOnce(readers_[i].packetSize);
            out.msgBase = readOnce(readers_[i].msgBase);
            out.window = readOnce(readers_[i].window);
            out.relative = readOnce(readers_[i].relative);
            out.generation = readOnce(readers_[i].generation);
            found = true;
            break;
        }
        if (!changes_.changedSince(seen)) return found;
    }
}

} // namespace WT

// What this process gave for its own contexts, process-wide.
extern WT::OwnContexts ownContexts;
