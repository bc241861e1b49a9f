// A stored packet turned into a context's layout and coordinate space.
#pragma once

#include "contexts/ContextRecord.h"
#include "delivery/PacketSlot.h"

#include <cstdint>
#include <emmintrin.h>

// Bytes of one packet laid out for lcPktData.
uint32_t packetSizeOf(uint32_t pktData);

// Maps one axis from the input area into the output extents.
int32_t mapAxis(int32_t value, int32_t inOrg, int32_t inExt, int32_t outOrg, int32_t outExt);
// Maps the slot's x and y in place for the context.
void mapPosition(const ContextRecord& context, PacketSlot& slot);

// The fields lcPktData asks for, worked out once for a run of packets: the
// runs of adjacent fields of a slot, in layout order.
class PacketLayout {
public:
    explicit PacketLayout(uint32_t pktData);
    uint32_t size() const { return size_; }
    // Every field: a packet is the slot as it is stored.
    bool whole() const { return size_ == sizeof(PacketSlot); }
    // Writes exactly one packet.
    void copy(unsigned char* destination, const PacketSlot& slot) const;
    // Writes one packet in 16-byte pieces, reading up to `slack` bytes past
    // the slot and writing up to `slack` bytes past the packet's end: the
    // caller lets the packets after it overwrite them.
    static constexpr uint32_t slack = 15;
    void copyPadded(unsigned char* __restrict destination, const unsigned char* __restrict slot) const {
        const uint32_t runs = runCount_;
        for (uint32_t r = 0; r < runs; ++r) {
            const Run run = runs_[r];
            unsigned char* to = destination + run.to;
            const unsigned char* from = slot + run.from;
            // Unrolled by hand: as a loop the compiler would make it a call.
            copy16(to, from);
            if (run.length > 16) {
                copy16(to + 16, from + 16);
                if (run.length > 32) {
                    copy16(to + 32, from + 32);
                    if (run.length > 48) {
                        copy16(to + 48, from + 48);
                        if (run.length > 64) copy16(to + 64, from + 64);
                    }
                }
            }
        }
    }

private:
    static void copy16(unsigned char* to, const unsigned char* from) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
    struct Run {
        uint8_t from, to, length;
    };
    uint32_t size_ = 0;
    uint32_t runCount_ = 0;
    Run runs_[7] = {};
};

// Writes the fields lcPktData asks for (nothing when destination is null) and
// returns the address just past them.
unsigned char* copyWTPACKET(uint32_t pktData, unsigned char* destination, const PacketSlot& slot);
unsigned char* copyWTPACKET(const PacketLayout& layout, unsigned char* destination, const PacketSlot& slot);
