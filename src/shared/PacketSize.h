// The size a layout's packet takes in the shared context record.
#pragma once

#include <cstdint>

// Bytes of one packet laid out for lcPktData with a 32-bit handle: the size
// kept in the shared record, whatever the width of the process that stored it.
uint32_t packetSizeOf(uint32_t pktData);
