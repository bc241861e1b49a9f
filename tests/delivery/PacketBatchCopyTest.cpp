// Packets copied out in a batch are, byte for byte, the records of this
// width made field by field from each slot, and what copyWTPACKET makes of
// them, one record apart, and nothing past the last one is written: whatever
// the layout, the batch length and where in the ring it wraps.
#include "contexts/CtxManager.h"
#include "delivery/PacketConversion.h"
#include "delivery/PacketReader.h"
#include "shared/LoopArray.h"
#include "support/EnvironmentNotReady.h"
#include "support/PacketRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(PacketBatchCopy, MatchesThePacketByPacketCopyAndStaysInsideTheBuffer) {
    ASSERT_TRUE(loopArray.mapped());
    RingRegion* ring = loopArray.region();
    HWND window = WT::windowOrNotReady(
        CreateWindowExW(0, L"STATIC", L"batch reader", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    // Every word of every slot different, so a field taken from the wrong
    // place shows.
    for (uint32_t s = 0; s < ringSlotCount; ++s) {
        uint32_t words[18];
        for (uint32_t w = 0; w < 18; ++w) words[w] = s * 1000 + w + 1;
        words[5] = 1;  // one cursor throughout
        std::memcpy(&ring->slots[s], words, sizeof words);
    }
    const uint32_t layouts[] = {0x0000, 0x0001, 0x0180, 0x0201, 0x1000, 0x2000, 0x3000, 0x1400,
                                0x15FF, 0x15F7, 0x2A55, 0x1555, 0x3FFE, 0x3FFF, 0xFFFFFFFF};
    // Batches from the start of the ring, across its wrap, of every size
    // around the piece size, and around a group of packets copied together.
    const struct {
        uint32_t firstSerial, count;
    } batches[] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 448}, {440, 20}, {449, 2}, {450, 1}, {445, 9}, {300, 448}};
    for (uint32_t pktData : layouts) {
        ContextRecord& reader = ctxManager.region()->table[0];
        reader.handle = ctxManager.nextHandle();
        reader.ownerProcessId = GetCurrentProcessId();
        reader.ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
        reader.overlapOrder = 0;
        reader.lastCursor = 1;
        reader.logContext.lcPktData = pktData;
        reader.logContext.lcMsgBase = WT_DEFBASE;
        reader.packetSize = packetSizeOf(pktData);
        // Packets lie one record of this width apart.
        const size_t size = nativePacketSizeOf(pktData);
        for (const auto& batch : batches) {
            ring->readCounter = batch.firstSerial - 1;
            ring->writeCounter = batch.firstSerial + batch.count;
            std::vector<unsigned char> expected, exact(batch.count * size + 64, 0xCD), got(exact.size(), 0xCD);
            for (uint32_t i = 0; i < batch.count; ++i) {
                const PacketSlot& slot = ring->slots[(batch.firstSerial + i) % ringSlotCount];
                uint32_t words[18];
                std::memcpy(words, &slot, sizeof words);
                WT::appendPacketRecord(expected, pktData, words);
                copyWTPACKET(pktData, exact.data() + i * size, slot);
            }
            ASSERT_EQ(expected.size(), batch.count * size);
            expected.resize(exact.size(), 0xCD);
            ASSERT_EQ(exact, expected) << "layout " << std::hex << pktData << ", one at a time";
            ASSERT_EQ(getPackets(loopArray, &reader, batch.count, got.data(), ReadMode::peek), batch.count);
            EXPECT_EQ(got, expected) << "layout " << std::hex << pktData << std::dec << ", serials from "
                                     << batch.firstSerial << ", " << batch.count << " packets";
        }
        reader.handle = 0;
    }
    DestroyWindow(window);
}

} // namespace
