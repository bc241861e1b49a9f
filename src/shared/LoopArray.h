// The shared packet ring: one queue of packets for the whole system, filled by
// the driver process and read by the applications.
#pragma once

#include "frame/SeqCount.h"
#include "shared/PacketSlot.h"
#include "shared/RegionNames.h"
#include "shared/SharedMapping.h"
#include "shared/WriterFlag.h"

#include <windows.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>

constexpr uint32_t ringSlotCount = 450;
constexpr uint32_t ringMaxQueued = 448;
constexpr uint32_t ringRegionSize = 32412;

struct RingRegion {
    uint32_t writeCounter;  // serial of the next packet
    uint32_t readCounter;   // serial of the last packet removed
    PacketSlot slots[ringSlotCount];
    uint32_t ringLock;
};

static_assert(sizeof(RingRegion) == ringRegionSize, "");
static_assert(offsetof(RingRegion, writeCounter) == 0, "");
static_assert(offsetof(RingRegion, readCounter) == 4, "");
static_assert(offsetof(RingRegion, slots) == 8, "");
static_assert(offsetof(RingRegion, ringLock) == 32408, "");

// Both counters as read together under the lock.
struct RingCounters {
    uint32_t read;   // serial of the last packet removed
    uint32_t write;  // serial of the next packet
};

// Counters that some sequence of puts and reads can leave: the next serial
// is above the last one removed, by at most a full queue and one. A counter
// that reached 2^32 wraps into this too, once.
inline bool countersSound(RingCounters counters) {
    return counters.write > counters.read && counters.write - counters.read - 1 <= ringMaxQueued;
}

// The ring lock for a reader in a hurry: taken only while no writer waits,
// from no dead holder, with sound counters. Anything else leaves it free for
// the general way in (LoopArray::readSlots), which stands back, repairs and
// empties.
class QuickRingLock {
public:
    // `gate` is the ring lock's (LoopArray::ringGate).
    QuickRingLock(RingRegion& region, WT::LockGate* gate) : gate_(gate) {
        const WriterFlag& flag = WriterFlag::shared();
        if (flag.word() != 0) return;
        LockWord* const word = &region.ringLock;
        const bool recovered = WT::acquireLockInline(word, gate);
        counters_ = RingCounters{region.readCounter, region.writeCounter};
        word_ = word;
        if (recovered || flag.word() != 0 || !countersSound(counters_)) release();
    }
    ~QuickRingLock() { release(); }
    QuickRingLock(const QuickRingLock&) = delete;
    QuickRingLock& operator=(const QuickRingLock&) = delete;

    bool held() const { return word_ != nullptr; }
    // As read under the lock; meaningful only while held.
    RingCounters counters() const { return counters_; }

private:
    void release() {
        if (word_) WT::releaseLockInline(word_, gate_);
        word_ = nullptr;
    }

    WT::LockGate* gate_;
    LockWord* word_ = nullptr;
    RingCounters counters_{0, 1};
};

// The ring as a read sees it under the lock: counters that some sequence of
// puts and reads can leave, and the slots.
class RingSlots {
public:
    RingSlots(RingRegion& region, uint32_t readCounter, uint32_t writeCounter)
        : region_(region), readCounter_(readCounter), writeCounter_(writeCounter) {}

    uint32_t readCounter() const { return readCounter_; }
    uint32_t writeCounter() const { return writeCounter_; }
    uint32_t queued() const { return writeCounter_ - readCounter_ - 1; }
    const PacketSlot* slots() const { return region_.slots; }
    // Every packet up to and including `serial` leaves the queue.
    void removeThrough(uint32_t serial) { region_.readCounter = serial; }

private:
    RingRegion& region_;
    uint32_t readCounter_;
    uint32_t writeCounter_;
};

class LoopArray {
public:
    explicit LoopArray(const wchar_t* regionName = ringRegionName);
    ~LoopArray();
    LoopArray(const LoopArray&) = delete;
    LoopArray& operator=(const LoopArray&) = delete;

    bool mapped() const { return region_ != nullptr; }
    RingRegion* region() const { return region_; }
    // The ring lock's gate, found once: every quick read takes the lock.
    WT::LockGate* ringGate() const { return ringGate_; }
    LockWord* ringLock() const { return region_ ? &region_->ringLock : nullptr; }

    // Stores a packet made up in private, with the next serial, and returns
    // that serial (0 when unmapped). The slot is written only under the lock,
    // together with the counter, so a clear in between cannot leave a
    // published serial on an older packet.
    uint32_t store(PacketSlot packet);
    // The serial the next packet will get as far as a look without the lock
    // tells (0 when unmapped): another process may store or clear meanwhile.
    uint32_t nextSerial() const;
    void clear();
    // Runs `before(const RingSlots&)` under the lock, then empties the ring
    // in the same hold: what it saw is what left.
    template <class Before>
    void clearAfter(Before&& before) {
        if (!region_) return;
        LockGuard lock(&region_->ringLock);
        uint32_t readCounter = 0, writeCounter = 1;
        soundCountersLocked(readCounter, writeCounter);
        const RingSlots slots(*region_, readCounter, writeCounter);
        before(slots);
        emptyLocked();
    }

    // Runs `read(RingSlots&)` under the lock and returns what it returns; the
    // ring must be mapped. Nothing may fault inside: the caller's memory is
    // made writable before (queuedAtAGlance) and is written after.
    template <class Read>
    auto readSlots(Read&& read) {
        FlaggedLockGuard lock(&region_->ringLock, LockRole::reader);
        uint32_t readCounter = 0, writeCounter = 1;
        soundCountersLocked(readCounter, writeCounter);
        RingSlots slots(*region_, readCounter, writeCounter);
        return read(slots);
    }
    // Packets queued as far as a look without the lock tells, at most a full
    // queue: what a read prepares for before it takes the lock.
    uint32_t queuedAtAGlance() const {
        const uint32_t writeCounter = WT::readOnce(region_->writeCounter);
        const uint32_t readCounter = WT::readOnce(region_->readCounter);
        return writeCounter > readCounter ? std::min(writeCounter - readCounter - 1, ringMaxQueued) : 0;
    }

    // Both counters read together under the lock; false when unmapped.
    bool counters(uint32_t& readCounter, uint32_t& writeCounter);
    // Packets queued now (0 when unmapped).
    uint32_t queued();

private:
    // Both counters, read under the lock. Counters that no sequence of puts
    // and reads can leave (another process wrote them) are a corrupted ring:
    // it is emptied, and the caller sees an empty queue.
    void soundCountersLocked(uint32_t& readCounter, uint32_t& writeCounter) {
        readCounter = region_->readCounter;
        writeCounter = region_->writeCounter;
        if (countersSound(RingCounters{readCounter, writeCounter})) return;
        emptyCorrupted(readCounter, writeCounter);
    }
    void emptyCorrupted(uint32_t& readCounter, uint32_t& writeCounter);
    void emptyLocked();

    SharedMapping mapping_;
    RingRegion* region_ = nullptr;
    WT::LockGate* ringGate_ = nullptr;
};

// The process-wide view of the packet ring.
extern LoopArray loopArray;
