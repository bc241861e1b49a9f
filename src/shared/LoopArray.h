// The shared packet ring: one queue of packets for the whole system, filled by
// the driver process and read by the applications.
#pragma once

#include "contexts/ContextRecord.h"
#include "delivery/PacketSlot.h"
#include "shared/PenReport.h"
#include "shared/RegionNames.h"
#include "shared/SharedMapping.h"

#include <windows.h>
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

// What copying packets out needs of the reading context: the layout the
// reader gave and where its cursor messages go (no window: none is posted).
struct ReadingContext {
    uint32_t handle;
    uint32_t pktData;
    uint32_t packetSize;
    uint32_t msgBase;
    HWND window;
    int32_t lastCursor;  // follows the copied packets

    // Read once from a record the caller made itself, never from one of the
    // shared table, which any process may have written.
    static ReadingContext of(const ContextRecord& record);
};

class LoopArray {
public:
    explicit LoopArray(const wchar_t* regionName = ringRegionName);
    ~LoopArray();
    LoopArray(const LoopArray&) = delete;
    LoopArray& operator=(const LoopArray&) = delete;

    bool mapped() const { return region_ != nullptr; }
    RingRegion* region() const { return region_; }
    LockWord* ringLock() const { return region_ ? &region_->ringLock : nullptr; }

    // Stores one packet for the context and returns its serial (0 when unmapped).
    uint32_t put(ContextRecord& context, const PenReport& report, uint32_t cursorNumber);

    // The readers. A null context answers the calls that copy nothing (an
    // empty queue, a null destination, a range off the queue) and gives 0 for
    // the others, as there is no layout to copy in. The context's cursor goes
    // back to the record that holds its handle.
    int getPacket(ReadingContext* context, uint32_t serial, void* destination);
    uint32_t getPackets(ReadingContext* context, uint32_t maximum, void* destination, bool remove);
    uint32_t getPacketRange(ReadingContext* context, uint32_t first, uint32_t last, void* destination,
                            int32_t maximum, int32_t* copied, bool remove);
    // The same in the layout of a record of the caller's own (ReadingContext::of).
    int getPacket(ContextRecord* record, uint32_t serial, void* destination);
    uint32_t getPackets(ContextRecord* record, uint32_t maximum, void* destination, bool remove);
    uint32_t getPacketRange(ContextRecord* record, uint32_t first, uint32_t last, void* destination,
                            int32_t maximum, int32_t* copied, bool remove);
    void clear();

    // Both counters read together under the lock; false when unmapped.
    bool counters(uint32_t& readCounter, uint32_t& writeCounter);
    // Packets queued now (0 when unmapped).
    uint32_t queued();

private:
    // Both counters, read under the lock. Counters that no sequence of puts
    // and reads can leave (another process wrote them) are a corrupted ring:
    // it is emptied, and the caller sees an empty queue.
    void soundCountersLocked(uint32_t& readCounter, uint32_t& writeCounter);
    // Makes sure the pages that up to `maximum` packets go to can be
    // written, before the lock; the number of packets that may be copied.
    uint32_t touchPackets(const ReadingContext& reader, void* destination, uint32_t maximum) const;
    uint32_t copyPackets(ReadingContext& context, void* destination, uint32_t firstSlot, uint32_t count);

    SharedMapping mapping_;
    RingRegion* region_ = nullptr;
};
