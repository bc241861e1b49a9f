// The packet layouts this process reads in, each worked out once: a program
// reads in one or two, on every call.
#pragma once

#include "delivery/PacketConversion.h"

#include <cstdint>
#include <optional>

// The layout of lcPktData; `spare` holds it when the cache is full.
const PacketLayout& packetLayoutFor(uint32_t pktData, std::optional<PacketLayout>& spare);
// The cached layout of lcPktData; null only when the cache is full without it.
const PacketLayout* cachedPacketLayout(uint32_t pktData);
