// What pktdef.h made of one PACKETDATA value: the record's size and the
// offset of each of the fourteen fields, in PK_ bit order (-1: not in it).
#pragma once

#include <cstdint>

namespace WT {

struct PktdefCase {
    uint32_t pktData;
    uint32_t size;
    int32_t offset[14];
};

// The generated cases, one table per chunk of 1024 values (value 0 is left
// out: pktdef.h refuses it).
struct PktdefChunk {
    const PktdefCase* cases;
    uint32_t count;
};
extern const PktdefChunk* const pktdefChunks[];
extern const uint32_t pktdefChunkCount;

} // namespace WT
