#include "shared/PacketSize.h"

#include "frame/Wintab.h"

uint32_t packetSizeOf(uint32_t pktData) {
    uint32_t size = 0;
    for (uint32_t bit = PK_CONTEXT; bit <= PK_TANGENT_PRESSURE; bit <<= 1)
        if (pktData & bit) size += 4;
    if (pktData & PK_ORIENTATION) size += 12;
    if (pktData & PK_ROTATION) size += 12;
    return size;
}
