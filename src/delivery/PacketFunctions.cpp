#include "delivery/PacketFunctions.h"

#include "contexts/CtxManager.h"
#include "contexts/OwnContexts.h"
#include "contexts/RecordTrust.h"
#include "delivery/PacketConversion.h"
#include "delivery/PacketReader.h"
#include "diag/ExportBoundary.h"
#include "diag/LogCalls.h"
#include "diag/PerformanceScope.h"
#include "frame/ActivityTick.h"
#include "shared/LoopArray.h"

#include <algorithm>
#include <cstdint>

static_assert(sizeof(int) == sizeof(int32_t), "packet counts are 32 bits");

namespace {

// The record handle that an HCTX carries; a value wider than 32 bits names no
// record.
bool handleOf(HCTX hCtx, uint32_t& handle) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(hCtx);
    handle = static_cast<uint32_t>(value);
    return value == handle;
}

unsigned hexOf(const void* pointer) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer)); }

// The check of the reading functions: only the context on top reads, and
// only in a layout this process gave it (WTOpen, WTSet): the record's may have
// been written by any process, and the caller's buffer was sized by its own.
// A handle of 0, or a context of another process, is let through with no
// reader, so the ring answers only what needs no layout (counts, clearing)
// and copies nothing. Of the record, only the order and the cursor are read.
__attribute__((always_inline)) inline bool mayRead(HCTX hCtx, uint32_t& handle, ReadingContext& reader,
                                                  ReadingContext*& readerOut) {
    readerOut = nullptr;
    if (!handleOf(hCtx, handle)) return false;
    if (handle == 0) return true;
    WT::OwnReader own;
    const bool mine = ownContexts.reader(handle, own);
    ContextGlance record;
    if (!ctxManager.glance(handle, record, mine) || record.overlapOrder != 0) return false;
    if (!mine) return true;
    reader = ReadingContext::of(handle, own, record.lastCursor);
    // Set here, opened by another process: its cursor messages go to the
    // owner, if the record is right about it.
    ContextGlance owner;
    if (!own.window && ctxManager.glance(handle, owner) && WT::trustOf(owner.key).trust == WT::RecordTrust::right) {
        reader.window = WT::windowOf(owner.key.window);
        reader.msgBase = owner.key.msgBase;
    }
    readerOut = &reader;
    return true;
}

// Out of line: the rule's test runs on every read, its message once in a
// long while.
__attribute__((noinline)) void announceActivityAfterIdle(uint32_t handle) {
    ctxManager.withContext(handle, [&](ContextRecord& record) {
        logDebug("post msg(WT_INFOCHANGE, wnd=%x)", hexOf(record.window()));
        logDebug("    post msg(WT_INFOCHANGE, ctx=%d)", static_cast<int>(handle));
        logDebug("    post msg(WT_INFOCHANGE, lp=%x)", 0x10004u);
        // Category WTI_DEFSYSCTX in the low word, index 1 in the high word.
        WT::postToOwner(record, WT_INFOCHANGE_OFFSET, 0, MAKELPARAM(WTI_DEFSYSCTX, 1));
    });
}

// The system's tick count when the rule last read it, and the activity tick
// that gave.
struct ClockLook {
    uint64_t ticks = 0;
    uint64_t activityTick = 0;
};
ClockLook lastClockLook;

// The milliseconds of the activity clock for the rule; false when the
// system's count has not moved since the rule last read it and nothing else
// changed the activity tick: the rule has then nothing to do, and the read
// stores nothing. The clock's multiply and the store feeding on it cost a
// one-packet read about 8 %, where the look is two loads that nothing waits for.
inline bool activityClockMoved(uint64_t& now) {
    if (WT::activityTickSource) {
        now = WT::activityTickSource();
        return true;
    }
    if (WT::sharedTickGlance() == lastClockLook.ticks && lastActivityTick == lastClockLook.activityTick) return false;
    const uint64_t ticks = WT::sharedTickQuad();
    now = WT::millisecondsOfTicks(ticks);
    lastClockLook = {ticks, now};
    return true;
}

__attribute__((always_inline)) inline void applyIdleRule(uint32_t handle) {
    uint64_t now = 0;
    if (!activityClockMoved(now)) return;
    if (lastActivityTick != 0 && now - lastActivityTick >= idleInfoChangeMs) announceActivityAfterIdle(handle);
    lastActivityTick = now;
}

// A negative count copies nothing: taken as unsigned it would let up to a
// full queue run past the caller's buffer.
uint32_t countOf(int cMaxPkts) { return cMaxPkts < 0 ? 0 : static_cast<uint32_t>(cMaxPkts); }

// A one-packet read of a context this process opened may go the quick way
// while no log or counter watches the calls. What that leaves goes the
// general way, out of line: inlined, its frame would be set up for every read.
template <class Quickly, class General>
__attribute__((always_inline)) inline int eitherWay(HCTX hCtx, bool onePacket, Quickly quickly, General general) {
    uint32_t handle = 0;
    if (onePacket && !logOn && !performanceCounter.on && handleOf(hCtx, handle) && handle != 0) {
        const int n = quickly(handle);
        if (n != generalWay) return n;
    }
    return general();
}

} // namespace

extern "C" {

__attribute__((noinline)) static int packetsGet(HCTX hCtx, int cMaxPkts, LPVOID lpPkts) {
    PerformanceScope scope("WTPacketsGet()");
    uint32_t handle = 0;
    ReadingContext reader;
    ReadingContext* record = nullptr;
    if (!mayRead(hCtx, handle, reader, record)) return 0;
    if (!lpPkts) {
        clearPackets(loopArray, record);
        return 0;
    }
    const uint32_t n = getPackets(loopArray, record, countOf(cMaxPkts), lpPkts, ReadMode::get);
    if (n > 0) applyIdleRule(handle);
    return static_cast<int>(n);
}

__attribute__((noinline)) static BOOL packet(HCTX hCtx, UINT wSerial, LPVOID lpPkt) {
    PerformanceScope scope("WTPacket()");
    logDebug("WTPacket(%x, %x, %x)", hexOf(hCtx), wSerial, hexOf(lpPkt));
    uint32_t handle = 0;
    ReadingContext reader;
    ReadingContext* record = nullptr;
    if (!mayRead(hCtx, handle, reader, record)) return 0;
    if (!lpPkt) {
        clearPackets(loopArray, record);
        return 0;
    }
    return getPacket(loopArray, record, wSerial, lpPkt);
}

__attribute__((noinline)) static int packetsPeek(HCTX hCtx, int cMaxPkts, LPVOID lpPkts) {
    PerformanceScope scope("WTPacketsPeek()");
    logDebug("WTPacketsPeek(%x, %x, %x)", hexOf(hCtx), static_cast<unsigned>(cMaxPkts), hexOf(lpPkts));
    uint32_t handle = 0;
    ReadingContext reader;
    ReadingContext* record = nullptr;
    if (!mayRead(hCtx, handle, reader, record)) return 0;
    return static_cast<int>(getPackets(loopArray, record, countOf(cMaxPkts), lpPkts, ReadMode::peek));
}

// WTDataGet and WTDataPeek, told apart by their name and mode.
static int dataRead(const char* name, ReadMode mode, HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts,
                    LPINT lpNPkts) {
    logDebug("%s(%x, %x, %x, %d, %x, %x)", name, hexOf(hCtx), wBegin, wEnd, cMaxPkts, hexOf(lpPkts), hexOf(lpNPkts));
    uint32_t handle = 0;
    ReadingContext reader;
    ReadingContext* record = nullptr;
    if (!mayRead(hCtx, handle, reader, record)) return 0;
    return static_cast<int>(getPacketRange(loopArray, record, wBegin, wEnd, lpPkts, cMaxPkts, lpNPkts, mode));
}

static int dataGet(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, LPINT lpNPkts) {
    PerformanceScope scope("WTDataGet()");
    return dataRead("WTDataGet", ReadMode::get, hCtx, wBegin, wEnd, cMaxPkts, lpPkts, lpNPkts);
}

static int dataPeek(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, LPINT lpNPkts) {
    PerformanceScope scope("WTDataPeek()");
    return dataRead("WTDataPeek", ReadMode::peek, hCtx, wBegin, wEnd, cMaxPkts, lpPkts, lpNPkts);
}

static BOOL queuePacketsEx(HCTX hCtx, UINT* lpOld, UINT* lpNew) {
    PerformanceScope scope("WTQueuePacketsEx()");
    logDebug("WTQueuePacketsEx(%x, %x, %x)", hexOf(hCtx), hexOf(lpOld), hexOf(lpNew));
    uint32_t handle = 0;
    if (!handleOf(hCtx, handle) || handle == 0 || !ctxManager.getContextOnTop(handle)) return 0;
    uint32_t readCounter = 0, writeCounter = 1;
    if (!loopArray.counters(readCounter, writeCounter)) return 0;
    // A caller that wants only one end passes null for the other.
    if (lpOld) *lpOld = readCounter + 1;
    if (lpNew) *lpNew = writeCounter - 1;
    return 1;
}

static int queueSizeGet(HCTX hCtx) {
    PerformanceScope scope("WTQueueSizeGet()");
    logDebug("WTQueueSizeGet(%x)", hexOf(hCtx));
    uint32_t handle = 0;
    int size = 0;
    if (!handleOf(hCtx, handle)) return 0;
    // What this process asked for, as it asked, while the context is open.
    WT::OwnContext own;
    const bool open = ctxManager.withContext(handle, [&](ContextRecord& record) { size = record.queueSize; });
    if (open && ownContexts.find(handle, own) && own.queueSizeSet) return own.queueSize;
    // Of another process's context, a size the ring can hold, whatever was
    // stored: programs size their buffers and reads by it.
    return std::clamp(size, 0, static_cast<int>(ringMaxQueued));
}

static BOOL queueSizeSet(HCTX hCtx, int nPkts) {
    PerformanceScope scope("WTQueueSizeSet()");
    logDebug("WTQueueSizeSet(%x, %d)", hexOf(hCtx), nPkts);
    uint32_t handle = 0;
    if (!handleOf(hCtx, handle)) return 0;
    // The size is only kept and reported back; the ring keeps its capacity.
    if (!ctxManager.changeContext(handle, [&](ContextRecord& record) { record.queueSize = nPkts; })) return 0;
    ownContexts.setQueueSize(handle, nPkts);
    return 1;
}

int WINAPI WTPacketsGet(HCTX hCtx, int cMaxPkts, LPVOID lpPkts) {
    return WT::exportBoundary("WTPacketsGet", 0, [&] {
        return eitherWay(
            hCtx, cMaxPkts == 1,
            [&](uint32_t handle) {
                const int n = getOldestQuickly(loopArray, handle, lpPkts);
                if (n > 0) applyIdleRule(handle);
                return n;
            },
            [&] { return packetsGet(hCtx, cMaxPkts, lpPkts); });
    });
}

BOOL WINAPI WTPacket(HCTX hCtx, UINT wSerial, LPVOID lpPkt) {
    return WT::exportBoundary("WTPacket", FALSE, [&] {
        return eitherWay(
            hCtx, true, [&](uint32_t handle) { return getSerialQuickly(loopArray, handle, lpPkt, wSerial); },
            [&] { return packet(hCtx, wSerial, lpPkt); });
    });
}

int WINAPI WTPacketsPeek(HCTX hCtx, int cMaxPkts, LPVOID lpPkts) {
    return WT::exportBoundary("WTPacketsPeek", 0, [&] {
        return eitherWay(
            hCtx, cMaxPkts == 1, [&](uint32_t handle) { return peekOldestQuickly(loopArray, handle, lpPkts); },
            [&] { return packetsPeek(hCtx, cMaxPkts, lpPkts); });
    });
}

int WINAPI WTDataGet(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, LPINT lpNPkts) {
    return WT::exportBoundary("WTDataGet", 0, [&] { return dataGet(hCtx, wBegin, wEnd, cMaxPkts, lpPkts, lpNPkts); });
}

int WINAPI WTDataPeek(HCTX hCtx, UINT wBegin, UINT wEnd, int cMaxPkts, LPVOID lpPkts, LPINT lpNPkts) {
    return WT::exportBoundary("WTDataPeek", 0, [&] { return dataPeek(hCtx, wBegin, wEnd, cMaxPkts, lpPkts, lpNPkts); });
}

BOOL WINAPI WTQueuePacketsEx(HCTX hCtx, UINT* lpOld, UINT* lpNew) {
    return WT::exportBoundary("WTQueuePacketsEx", FALSE, [&] { return queuePacketsEx(hCtx, lpOld, lpNew); });
}

int WINAPI WTQueueSizeGet(HCTX hCtx) {
    return WT::exportBoundary("WTQueueSizeGet", 0, [&] { return queueSizeGet(hCtx); });
}

BOOL WINAPI WTQueueSizeSet(HCTX hCtx, int nPkts) {
    return WT::exportBoundary("WTQueueSizeSet", FALSE, [&] { return queueSizeSet(hCtx, nPkts); });
}

} // extern "C"
