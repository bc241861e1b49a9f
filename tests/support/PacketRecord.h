// The record an application of this width expects for one stored packet,
// built field by field, apart from the library's copy: the words lcPktData
// asks for in bit order; with the handle, that handle as wide as an HCTX
// (zero-extended) and the record padded with zeros to a multiple of its size.
#pragma once

#include "frame/Wintab.h"
#include "shared/PacketSlot.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace WT {

// The PK_ bit that carries each of the eighteen words of a stored packet.
constexpr uint32_t pkBitOfWord[18] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100,
                                      0x0200, 0x0400, 0x0800, 0x1000, 0x1000, 0x1000, 0x2000, 0x2000, 0x2000};

// A stored packet whose eighteen words are 0xA0000000 + their index: every
// byte of a copy tells which word it came from.
inline PacketSlot numberedSlot() {
    PacketSlot slot;
    uint32_t words[18];
    for (uint32_t i = 0; i < 18; ++i) words[i] = 0xA0000000u + i;
    std::memcpy(&slot, words, sizeof slot);
    return slot;
}

// Appends the record made of the slot's eighteen words.
inline void appendPacketRecord(std::vector<unsigned char>& out, uint32_t pktData, const uint32_t (&words)[18]) {
    const size_t start = out.size();
    for (uint32_t w = 0; w < 18; ++w) {
        if (!(pktData & pkBitOfWord[w])) continue;
        if (w == 0) {
            const uint64_t handle = words[0];
            const auto* bytes = reinterpret_cast<const unsigned char*>(&handle);
            out.insert(out.end(), bytes, bytes + sizeof(HCTX));
            continue;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(&words[w]);
        out.insert(out.end(), bytes, bytes + 4);
    }
    if (pktData & PK_CONTEXT)
        while ((out.size() - start) % sizeof(HCTX) != 0) out.push_back(0);
}

} // namespace WT
