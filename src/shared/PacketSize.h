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

static_assert(packetSizeOf(0x3FFF) == 72 && packetSizeOf(0x15FF) == 52 && packetSizeOf(0x1000) == 12, "");
