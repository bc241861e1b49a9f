// The size a layout's packet takes in the shared context record.
#pragma once

#include <cstdint>

// Bytes of one packet laid out for lcPktData with a 32-bit handle: the size
// kept in the shared record, whatever the width of the process that stored it.
// Every read works out its stride from it: bits counted in a few steps, no
// loop and no call.
constexpr uint32_t packetSizeOf(uint32_t pktData) {
    // The twelve one-word fields are the low 12 bits; then the orientation
    // and the rotation, three words each.
    uint32_t words = pktData & 0xFFFu;
    words = words - ((words >> 1) & 0x555u);
    words = (words & 0x333u) + ((words >> 2) & 0x333u);
    words = (words + (words >> 4)) & 0x0F0Fu;
    words = (words + (words >> 8)) & 0x1Fu;
    return 4 * words + 12 * ((pktData >> 12) & 1u) + 12 * ((pktData >> 13) & 1u);
}

// Bytes of one packet in this process's own PACKET record: the stride in the
// reader's buffer. A 64-bit process gets an 8-byte handle (HCTX, a pointer)
// first, and the record is then padded to a multiple of 8, as its compiler
// lays it out.
constexpr uint32_t nativePacketSizeOf(uint32_t pktData) {
    constexpr uint32_t handleSize = sizeof(void*);
    if (!(pktData & 1u)) return packetSizeOf(pktData);  // no PK_CONTEXT
    const uint32_t fields = packetSizeOf(pktData) - 4 + handleSize;
    return (fields + handleSize - 1) / handleSize * handleSize;
}

static_assert(packetSizeOf(0x3FFF) == 72 && packetSizeOf(0x15FF) == 52 && packetSizeOf(0x1000) == 12, "");
static_assert(nativePacketSizeOf(0x3FFF) == (sizeof(void*) == 8 ? 80 : 72), "");
