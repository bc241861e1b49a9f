#include "shared/PacketSize.h"

#include "frame/Wintab.h"

// Every read works out its stride from this: a count of bits, not a loop.
uint32_t packetSizeOf(uint32_t pktData) {
    static_assert(PK_CONTEXT == 0x1 && PK_TANGENT_PRESSURE == 0x800, "the one-word fields are the low 12 bits");
    const uint32_t words = static_cast<uint32_t>(__builtin_popcount(pktData & 0xFFFu));
    const uint32_t triples = ((pktData & PK_ORIENTATION) ? 1u : 0u) + ((pktData & PK_ROTATION) ? 1u : 0u);
    return 4 * words + 12 * triples;
}
