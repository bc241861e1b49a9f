// A stored packet turned into a context's layout and coordinate space.
#pragma once

#include "contexts/ContextRecord.h"
#include "delivery/PacketSlot.h"

#include <cstdint>

// Bytes of one packet laid out for lcPktData.
uint32_t packetSizeOf(uint32_t pktData);

// Maps one axis from the input area into the output extents.
int32_t mapAxis(int32_t value, int32_t inOrg, int32_t inExt, int32_t outOrg, int32_t outExt);
// Maps the slot's x and y in place for the context.
void mapPosition(const ContextRecord& context, PacketSlot& slot);

// Writes the fields lcPktData asks for (nothing when destination is null) and
// returns the address just past them.
unsigned char* copyWTPACKET(uint32_t pktData, unsigned char* destination, const PacketSlot& slot);
