// Every one of the 16384 layouts read out of the ring in a batch: each packet
// holds the words its lcPktData asks for, in bit order, and nothing past the
// last packet is written, wherever the batch starts and ends in the ring.
#include "delivery/PacketConversion.h"
#include "frame/Globals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The PK_ bit that carries each of the eighteen words of a stored packet.
constexpr uint32_t bitOfWord[18] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100,
                                    0x0200, 0x0400, 0x0800, 0x1000, 0x1000, 0x1000, 0x2000, 0x2000, 0x2000};

uint32_t wordOf(uint32_t slot, uint32_t word) { return word == 5 ? 1 : slot * 100 + word + 1; }

TEST(PacketBatchEveryLayout, EachPacketHoldsItsFieldsAndTheBufferEndsAtTheLast) {
    ASSERT_TRUE(loopArray.mapped());
    RingRegion* ring = loopArray.region();
    for (uint32_t s = 0; s < ringSlotCount; ++s) {
        uint32_t words[18];
        for (uint32_t w = 0; w < 18; ++w) words[w] = wordOf(s, w);
        std::memcpy(&ring->slots[s], words, sizeof words);
    }
    // From the ring's start, up to its last slot, across the wrap, and a
    // single packet in the last slot.
    const struct {
        uint32_t firstSerial, count;
    } batches[] = {{1, 7}, {443, 7}, {446, 9}, {449, 1}};
    ContextRecord& reader = ctxManager.region()->table[0];
    reader.handle = ctxManager.nextHandle();
    reader.overlapOrder = 0;
    reader.lastCursor = 1;  // one cursor throughout: nothing is posted
    for (uint32_t pktData = 0; pktData < 0x4000; ++pktData) {
        reader.logContext.lcPktData = pktData;
        reader.packetSize = packetSizeOf(pktData);
        const size_t size = reader.packetSize;
        for (const auto& batch : batches) {
            std::vector<uint32_t> expected;
            for (uint32_t i = 0; i < batch.count; ++i)
                for (uint32_t w = 0; w < 18; ++w)
                    if (pktData & bitOfWord[w]) expected.push_back(wordOf((batch.firstSerial + i) % ringSlotCount, w));
            ASSERT_EQ(expected.size() * 4, batch.count * size);
            ring->readCounter = batch.firstSerial - 1;
            ring->writeCounter = batch.firstSerial + batch.count;
            std::vector<unsigned char> got(batch.count * size + 32, 0xCD);
            ASSERT_EQ(loopArray.getPackets(&reader, batch.count, got.data(), false), batch.count);
            std::vector<uint32_t> words(expected.size());
            if (!words.empty()) std::memcpy(words.data(), got.data(), words.size() * 4);
            ASSERT_EQ(words, expected) << "layout " << std::hex << pktData << std::dec << ", serials from "
                                       << batch.firstSerial;
            for (size_t i = batch.count * size; i < got.size(); ++i)
                ASSERT_EQ(got[i], 0xCD) << "layout " << std::hex << pktData << std::dec << ", byte " << i;
        }
    }
    reader.handle = 0;
}

} // namespace
