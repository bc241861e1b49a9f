#include "delivery/PacketLayoutCache.h"

#include <atomic>

using namespace WT::layoutCache;

std::atomic<uint32_t> WT::layoutCache::keys[capacity] = {};
PacketLayout WT::layoutCache::layouts[capacity] = {
    PacketLayout(0), PacketLayout(0), PacketLayout(0), PacketLayout(0), PacketLayout(0), PacketLayout(0),
    PacketLayout(0), PacketLayout(0), PacketLayout(0), PacketLayout(0), PacketLayout(0), PacketLayout(0),
    PacketLayout(0), PacketLayout(0), PacketLayout(0), PacketLayout(0)};

namespace {

std::atomic<uint32_t> claimed{0};

// A layout not found: worked out into the next free entry. Out of line, so
// that the look-up takes no frame for a layout.
__attribute__((noinline)) const PacketLayout* addLayout(uint32_t pktData, uint32_t key, uint32_t at) {
    // Two threads may enter the same layout twice; that only takes a place.
    do {
        if (at >= capacity) return nullptr;
    } while (!claimed.compare_exchange_weak(at, at + 1, std::memory_order_acq_rel));
    layouts[at] = PacketLayout(pktData);
    keys[at].store(key, std::memory_order_release);
    return &layouts[at];
}

} // namespace

const PacketLayout* cachedPacketLayout(uint32_t pktData) {
    const uint32_t key = keyOf(pktData);
    const uint32_t at = claimed.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < at && i < capacity; ++i)
        if (keys[i].load(std::memory_order_acquire) == key) return &layouts[i];
    return addLayout(pktData, key, at);
}

const PacketLayout& packetLayoutFor(uint32_t pktData, std::optional<PacketLayout>& spare) {
    const PacketLayout* cached = cachedPacketLayout(pktData);
    return cached ? *cached : spare.emplace(pktData);
}
