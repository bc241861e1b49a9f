// One stored packet: a Wintab packet with every field present, in the
// standard order, each field 32 bits wide.
#pragma once

#include <cstddef>
#include <cstdint>

// Element of RingRegion::slots, shared by processes of either width, so it holds no pointer-sized
// field. Twelve one-word fields come first, then orientation and rotation with three words each:
// 12 * 4 + 12 + 12 = 72 bytes, the same as packetSizeOf(0x3FFF).
struct PacketSlot {
    uint32_t pkContext;
    uint32_t pkStatus;
    uint32_t pkTime;
    uint32_t pkChanged;
    // LoopArray::store overwrites this with the serial it assigns and puts the packet at serial %
    // ringSlotCount, so serial 451 lands in slot 1.
    uint32_t pkSerialNumber;
    uint32_t pkCursor;
    uint32_t pkButtons;
    int32_t pkX;
    int32_t pkY;
    int32_t pkZ;
    uint32_t pkNormalPressure;
    uint32_t pkTangentPressure;
    int32_t orAzimuth;
    int32_t orAltitude;
    int32_t orTwist;
    int32_t roPitch;
    int32_t roRoll;
    int32_t roYaw;
};

// The ring's layout rests on this size: 8 + 450 * 72 + 4 = 32412, which is ringRegionSize.
static_assert(sizeof(PacketSlot) == 72, "");
static_assert(offsetof(PacketSlot, pkContext) == 0, "");
static_assert(offsetof(PacketSlot, pkStatus) == 4, "");
static_assert(offsetof(PacketSlot, pkTime) == 8, "");
static_assert(offsetof(PacketSlot, pkChanged) == 12, "");
static_assert(offsetof(PacketSlot, pkSerialNumber) == 16, "");
static_assert(offsetof(PacketSlot, pkCursor) == 20, "");
static_assert(offsetof(PacketSlot, pkButtons) == 24, "");
static_assert(offsetof(PacketSlot, pkX) == 28, "");
static_assert(offsetof(PacketSlot, pkY) == 32, "");
static_assert(offsetof(PacketSlot, pkZ) == 36, "");
static_assert(offsetof(PacketSlot, pkNormalPressure) == 40, "");
static_assert(offsetof(PacketSlot, pkTangentPressure) == 44, "");
static_assert(offsetof(PacketSlot, orAzimuth) == 48, "");
static_assert(offsetof(PacketSlot, orAltitude) == 52, "");
static_assert(offsetof(PacketSlot, orTwist) == 56, "");
static_assert(offsetof(PacketSlot, roPitch) == 60, "");
static_assert(offsetof(PacketSlot, roRoll) == 64, "");
static_assert(offsetof(PacketSlot, roYaw) == 68, "");
