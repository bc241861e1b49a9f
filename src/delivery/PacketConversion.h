// A stored packet turned into a context's layout and coordinate space.
#pragma once

#include "contexts/ContextRecord.h"
#include "delivery/PacketSlot.h"

#include <cstdint>

// Bytes of one packet laid out for lcPktData with a 32-bit handle: the size
// kept in the shared record, whatever the width of the process that stored it.
uint32_t packetSizeOf(uint32_t pktData);
// Bytes of one packet in this process's own PACKET record: the stride in the
// reader's buffer. A 64-bit process gets an 8-byte handle first, and the
// record is then padded to a multiple of 8, as its compiler lays it out.
uint32_t nativePacketSizeOf(uint32_t pktData);

// Maps one axis from the input area into the output extents.
int32_t mapAxis(int32_t value, int32_t inOrg, int32_t inExt, int32_t outOrg, int32_t outExt);
// Maps the slot's x and y in place for the context.
void mapPosition(const ContextRecord& context, PacketSlot& slot);

// Writes the fields lcPktData asks for in this process's layout (nothing when
// destination is null) and returns the address just past them; the handle is
// as wide as an HCTX here.
unsigned char* copyWTPACKET(uint32_t pktData, unsigned char* destination, const PacketSlot& slot);
