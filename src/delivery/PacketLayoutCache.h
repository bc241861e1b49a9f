// The packet layouts this process reads in, each worked out once: a program
// reads in one or two, on every call.
#pragma once

#include "delivery/PacketConversion.h"

#include <atomic>
#include <cstdint>
#include <optional>

// The layout of lcPktData; `spare` holds it when the cache is full.
const PacketLayout& packetLayoutFor(uint32_t pktData, std::optional<PacketLayout>& spare);
// The cached layout of lcPktData; null only when the cache is full without it.
const PacketLayout* cachedPacketLayout(uint32_t pktData);

namespace WT::layoutCache {
constexpr uint32_t capacity = 16;
// Entries are filled once and never change, so readers take no lock: an
// entry is found by its key, which is stored only after its layout.
extern std::atomic<uint32_t> keys[capacity];
extern PacketLayout layouts[capacity];
// Bits above the layout's are ignored; the top bit marks a filled entry.
constexpr uint32_t keyOf(uint32_t pktData) { return (pktData & 0x3FFFu) | 0x80000000u; }
} // namespace WT::layoutCache

// The layout cached first if it is that of lcPktData, else null: a program
// nearly always reads in one layout, and the one-packet read looks it up
// inline, without a call.
inline const PacketLayout* firstCachedPacketLayout(uint32_t pktData) {
    using namespace WT::layoutCache;
    return keys[0].load(std::memory_order_acquire) == keyOf(pktData) ? &layouts[0] : nullptr;
}
