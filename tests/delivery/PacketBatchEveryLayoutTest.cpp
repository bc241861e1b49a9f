// Every one of the 16384 layouts read out of the ring in a batch: each packet
// holds the words its lcPktData asks for, in bit order, in this process's
// record (a 64-bit one with its 8-byte handle and padding), and nothing before
// the first packet or past the last one is written, wherever the batch starts
// and ends in the ring.
#include "contexts/CtxManager.h"
#include "delivery/PacketConversion.h"
#include "delivery/PacketReader.h"
#include "diag/LogCalls.h"
#include "shared/LoopArray.h"
#include "support/EnvironmentNotReady.h"
#include "support/PacketRecord.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace {

uint32_t wordOf(uint32_t slot, uint32_t word) { return word == 5 ? 1 : slot * 100 + word + 1; }

// Every slot's words told apart by slot and word, the cursor 1 throughout.
void fillSlots(RingRegion& ring) {
    for (uint32_t s = 0; s < ringSlotCount; ++s) {
        uint32_t words[18];
        for (uint32_t w = 0; w < 18; ++w) words[w] = wordOf(s, w);
        std::memcpy(&ring.slots[s], words, sizeof words);
    }
}

TEST(PacketBatchEveryLayout, EachPacketHoldsItsFieldsAndTheBufferEndsAtTheLast) {
    ASSERT_TRUE(loopArray.mapped());
    RingRegion* ring = loopArray.region();
    fillSlots(*ring);
    // From the ring's start, up to its last slot, across the wrap, and a
    // single packet, in the last slot and inside the ring.
    const struct {
        uint32_t firstSerial, count;
    } batches[] = {{1, 7}, {443, 7}, {446, 9}, {449, 1}, {5, 1}};
    ContextRecord& reader = ctxManager.region()->table[0];
    reader.handle = ctxManager.nextHandle();
    reader.overlapOrder = 0;
    reader.lastCursor = 1;  // one cursor throughout: nothing is posted
    for (uint32_t pktData = 0; pktData < 0x4000; ++pktData) {
        reader.logContext.lcPktData = pktData;
        reader.packetSize = packetSizeOf(pktData);
        // Packets lie one record of this width apart.
        const size_t size = nativePacketSizeOf(pktData);
        for (const auto& batch : batches) {
            std::vector<unsigned char> expected;
            for (uint32_t i = 0; i < batch.count; ++i) {
                uint32_t words[18];
                for (uint32_t w = 0; w < 18; ++w) words[w] = wordOf((batch.firstSerial + i) % ringSlotCount, w);
                WT::appendPacketRecord(expected, pktData, words);
            }
            ASSERT_EQ(expected.size(), batch.count * size);
            ring->readCounter = batch.firstSerial - 1;
            ring->writeCounter = batch.firstSerial + batch.count;
            // A single packet also by its serial, which takes it off the queue.
            for (const bool bySerial : {false, true}) {
                if (bySerial && batch.count != 1) continue;
                // Room before the first packet too: a piece that ends where
                // its field ends must not reach before the buffer.
                constexpr size_t before = 32;
                std::vector<unsigned char> got(before + batch.count * size + 32, 0xCD);
                unsigned char* first = got.data() + before;
                if (bySerial)
                    ASSERT_EQ(getPacket(loopArray, &reader, batch.firstSerial, first), 1);
                else
                    ASSERT_EQ(getPackets(loopArray, &reader, batch.count, first, ReadMode::peek), batch.count);
                const std::vector<unsigned char> packets(first, first + expected.size());
                ASSERT_EQ(packets, expected) << "layout " << std::hex << pktData << std::dec << ", serials from "
                                             << batch.firstSerial << (bySerial ? ", by serial" : "");
                for (size_t i = 0; i < got.size(); ++i) {
                    if (i >= before && i < before + expected.size()) continue;
                    ASSERT_EQ(got[i], 0xCD) << "layout " << std::hex << pktData << std::dec << ", byte " << i;
                }
            }
        }
    }
    reader.handle = 0;
}

// With the log on a single packet takes the general copy, which logs it: the
// bytes are those the quick copies give with the log off, for a fixed layout,
// one without a fixed copy, the whole slot and one field, inside the ring and
// in its last slot.
TEST(PacketBatchEveryLayout, ASinglePacketIsTheSameWithTheLogOn) {
    ASSERT_TRUE(loopArray.mapped());
    RingRegion* ring = loopArray.region();
    fillSlots(*ring);
    ContextRecord& reader = ctxManager.region()->table[0];
    reader.handle = ctxManager.nextHandle();
    reader.overlapOrder = 0;
    reader.lastCursor = 1;
    const bool logWasOn = logOn;
    for (uint32_t pktData : {0x15FFu, 0x15F5u, 0x3FFFu, 0x0080u}) {
        reader.logContext.lcPktData = pktData;
        reader.packetSize = packetSizeOf(pktData);
        for (uint32_t serial : {5u, 449u}) {
            ring->readCounter = serial - 1;
            ring->writeCounter = serial + 1;
            std::vector<unsigned char> off(nativePacketSizeOf(pktData) + 32, 0xCD), on = off;
            logOn = false;
            ASSERT_EQ(getPackets(loopArray, &reader, 1, off.data(), ReadMode::peek), 1u);
            logOn = true;
            const uint32_t copied = getPackets(loopArray, &reader, 1, on.data(), ReadMode::peek);
            logOn = logWasOn;
            ASSERT_EQ(copied, 1u);
            EXPECT_EQ(on, off) << "layout " << std::hex << pktData << std::dec << ", serial " << serial;
        }
    }
    reader.handle = 0;
}

// A cursor change inside a batch is announced at the packet that brings it,
// whether the packet was copied in pieces, whole or exactly at the end.
TEST(PacketBatchEveryLayout, CursorChangesInsideABatchArePostedInOrder) {
    ASSERT_TRUE(loopArray.mapped());
    RingRegion* ring = loopArray.region();
    HWND window = WT::windowOrNotReady(
        CreateWindowExW(0, L"STATIC", L"batch cursor", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
    ContextRecord& reader = ctxManager.region()->table[0];
    reader.handle = ctxManager.nextHandle();
    reader.ownerProcessId = GetCurrentProcessId();
    reader.ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
    reader.overlapOrder = 0;
    reader.logContext.lcMsgBase = WT_DEFBASE;
    // Serials 440..459 across the wrap: cursor 1, then 2 from 445, 3 at the
    // last packet.
    for (uint32_t serial = 440; serial < 460; ++serial) {
        PacketSlot& slot = ring->slots[serial % ringSlotCount];
        slot.pkSerialNumber = serial;
        slot.pkCursor = serial < 445 ? 1 : serial < 459 ? 2 : 3;
    }
    // A fixed layout, one in pieces, the whole slot, one field.
    for (uint32_t pktData : {0x15FFu, 0x0A55u, 0x3FFFu, 0x0080u}) {
        SCOPED_TRACE(testing::Message() << "layout 0x" << std::hex << pktData);
        for (int32_t before : {1, 2}) {
            reader.lastCursor = before;
            reader.logContext.lcPktData = pktData;
            reader.packetSize = packetSizeOf(pktData);
            ring->readCounter = 439;
            ring->writeCounter = 460;
            std::vector<unsigned char> buffer(20 * nativePacketSizeOf(pktData));
            ASSERT_EQ(getPackets(loopArray, &reader, 20, buffer.data(), ReadMode::get), 20u);
            std::vector<WPARAM> posted;
            MSG msg;
            while (PeekMessageW(&msg, window, WT_DEFBASE + WT_CSRCHANGE_OFFSET, WT_DEFBASE + WT_CSRCHANGE_OFFSET, PM_REMOVE)) {
                EXPECT_EQ(msg.lParam, static_cast<LPARAM>(reader.handle));
                posted.push_back(msg.wParam);
            }
            const std::vector<WPARAM> expected =
                before == 1 ? std::vector<WPARAM>{445, 459} : std::vector<WPARAM>{440, 445, 459};
            EXPECT_EQ(posted, expected) << "last cursor before " << before;
            EXPECT_EQ(reader.lastCursor, 3);
        }
    }
    reader.handle = 0;
    DestroyWindow(window);
}

} // namespace
