// Packets out of the ring into a reader's buffer, in the reader's layout: the
// reads behind the Wintab packet functions.
#pragma once

#include "contexts/OwnContexts.h"
#include "shared/ContextRecord.h"
#include "shared/LoopArray.h"

#include <windows.h>
#include <cstdint>

// What copying packets out needs of the reading context: the layout the
// reader gave and where its cursor messages go (no window: none is posted).
struct ReadingContext {
    uint32_t handle;
    uint32_t pktData;
    uint32_t packetSize;
    uint32_t msgBase;
    HWND window;
    int32_t lastCursor;  // follows the copied packets
    uint32_t relative;   // the fields asked for as changes; 0 for a record's layout
    uint32_t generation;

    // Read once from a record the caller made itself, never from one of the
    // shared table, which any process may have written.
    static ReadingContext of(const ContextRecord& record);
    // What this process gave for a context of its own, and the cursor its
    // record last saw.
    static ReadingContext of(uint32_t handle, const WT::OwnReader& own, int32_t lastCursor) {
        return {handle, own.pktData, own.packetSize, own.msgBase, own.window, lastCursor, own.relative,
                own.generation};
    }
};

// Whether the packets copied leave the queue.
enum class ReadMode { peek, get };

// The quick way of a one-packet read, the commonest, for a context this
// process opened, on top: the layout and the window are this process's own,
// and the ring lock is taken only as QuickRingLock allows. The number of
// packets copied, or generalWay when the read must go the general way, which
// decides everything again (nothing was copied or removed). Plain integers
// in and out: a small structure passed through the stack and loaded whole
// stalls the load, a cost these reads notice.
constexpr int generalWay = -1;
// The oldest packet, taken out of the queue or left in it; and the packet of a
// serial, which leaves the queue with every older one. One function for each,
// so that each is compiled for its own.
int getOldestQuickly(LoopArray& ring, uint32_t handle, void* destination);
int peekOldestQuickly(LoopArray& ring, uint32_t handle, void* destination);
int getSerialQuickly(LoopArray& ring, uint32_t handle, void* destination, uint32_t serial);

// A null context answers the calls that copy nothing (an empty queue, a null
// destination, a range off the queue) and gives 0 for the others, as there is
// no layout to copy in. The context's cursor goes back to the record that
// holds its handle.

// The packet of one serial; it leaves the queue with every older one. 1 when copied.
int getPacket(LoopArray& ring, ReadingContext* context, uint32_t serial, void* destination);
// Up to `maximum` of the oldest packets; the number copied, or with a null
// destination the number queued. Inline: a single packet goes straight to a
// copy of one, without the batch's.
uint32_t getOldestPacket(LoopArray& ring, ReadingContext& context, void* destination, ReadMode mode);
uint32_t getAnyPackets(LoopArray& ring, ReadingContext* context, uint32_t maximum, void* destination, ReadMode mode);
inline uint32_t getPackets(LoopArray& ring, ReadingContext* context, uint32_t maximum, void* destination,
                           ReadMode mode) {
    if (maximum == 1 && context && destination) return getOldestPacket(ring, *context, destination, mode);
    return getAnyPackets(ring, context, maximum, destination, mode);
}
// Up to `maximum` packets of the serials first..last that are queued; see the
// definition for what it returns.
uint32_t getPacketRange(LoopArray& ring, ReadingContext* context, uint32_t first, uint32_t last, void* destination,
                        int32_t maximum, int32_t* copied, ReadMode mode);

// Empties the ring at the request of the reading context (none: nobody's),
// which then takes the newest packet as the one its next changes follow.
void clearPackets(LoopArray& ring, const ReadingContext* context);

// The same in the layout of a record of the caller's own (ReadingContext::of).
int getPacket(LoopArray& ring, ContextRecord* record, uint32_t serial, void* destination);
uint32_t getPackets(LoopArray& ring, ContextRecord* record, uint32_t maximum, void* destination, ReadMode mode);
uint32_t getPacketRange(LoopArray& ring, ContextRecord* record, uint32_t first, uint32_t last, void* destination,
                        int32_t maximum, int32_t* copied, ReadMode mode);
