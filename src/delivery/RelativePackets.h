// Relative packet fields: a context that asks for a field in lcPktMode gets
// the change since the previous packet of its stream instead of the value,
// and for the buttons the one that went down or up. What a change is taken
// against lives in this process only: no other process can alter what an
// application's next relative packet says.
#pragma once

#include "shared/LoopArray.h"
#include "shared/PacketSlot.h"

#include <array>
#include <cstdint>

namespace WT {

// The reading context as relative mode sees it.
struct RelativeReader {
    uint32_t handle;
    uint32_t generation;  // the open or set of the context the read follows
    uint32_t pktData;
    uint32_t relative;    // the fields asked for as changes
    uint32_t stride;      // bytes of one packet in the reader's buffer
};

// The absolute values of the packet a context's next change is taken against.
struct RelativeBase {
    // Its serial as this process counted it, not as the slot says; 0 after
    // this process emptied the ring itself, when the next packet goes on
    // from it whatever its serial.
    uint32_t serial = 0;
    uint32_t buttons = 0;
    int32_t x = 0, y = 0, z = 0;
    uint32_t normalPressure = 0, tangentPressure = 0;
};

// Every context's base, for the contexts this process reads. Used only under
// the ring lock, which orders the reads of every thread.
class RelativeBases {
public:
    // The `count` packets just copied to `out` from the slots of serial
    // `first` on get their relative fields; `keep` makes the last of them
    // the base of the context's next read (a read that removes them).
    void convert(const RelativeReader& reader, unsigned char* out, const RingSlots& ring, uint32_t first,
                 uint32_t count, bool keep);
    // The whole queue leaves the ring at this context's request: its newest
    // packet becomes the base, and the packets that follow go on from it.
    void skipAll(const RelativeReader& reader, const RingSlots& ring);

private:
    struct Entry {
        uint32_t handle = 0;
        uint32_t generation = 0;
        uint64_t age = 0;
        bool started = false;  // a packet was read or thrown away since the open or set
        RelativeBase base;
    };
    Entry* find(const RelativeReader& reader);
    Entry& entryFor(const RelativeReader& reader);
    RelativeBase baseFor(const RelativeReader& reader, const RingSlots& ring, uint32_t first);

    // Only four records exist; more are of contexts long closed.
    std::array<Entry, 16> entries_{};
    uint64_t clock_ = 0;
};

} // namespace WT

// The process's bases.
extern WT::RelativeBases relativeBases;
