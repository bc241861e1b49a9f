// A driver's pen report made into a packet of the ring for one context.
#pragma once

#include "shared/ContextRecord.h"
#include "shared/LoopArray.h"
#include "shared/PacketSlot.h"
#include "shared/PenReport.h"

#include <cstdint>

// The packet for a private copy of the context: its handle, the cursor (the
// driver's number when the context asks for real cursors, else 1), the
// position mapped into its output area and the tilt as an orientation. The
// serial is left to the ring.
PacketSlot buildPacket(const ContextRecord& context, const PenReport& report, uint32_t cursorNumber);

// Makes the packet for a context of the shared table and stores it; its
// serial, or 0 when the ring is not mapped or the record holds no context.
uint32_t putPacket(LoopArray& ring, ContextRecord& context, const PenReport& report, uint32_t cursorNumber);
