/*
 * Checks the arithmetic that turns a stored ring slot into the packet a client receives. The bits
 * of lcPktData decide the size of the record and which of the slot's 18 words go into it; the copy
 * is compared with a slot whose words carry their own index. Positions are scaled first along a
 * single axis, then for x and y together through a context record, which rewrites the slot in
 * place. The last test walks the piece lists the batch copy uses, for all 0x4000 layouts. The
 * tests share no state and need neither the ring nor a window.
 */
#include "delivery/PacketConversion.h"
#include "support/PacketRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

using WT::numberedSlot;
using WT::pkBitOfWord;

// The size counts stored 32-bit words, whatever the width of this process. Bits 0 to 11 ask for
// one word each, 0x1000 and 0x2000 for three each: 0x15F7 is nine single words and one triple, 12
// words or 48 bytes, and 0x3FFF is 12 + 6 = 18 words or 72 bytes. Bits above 0x2000 add nothing.
TEST(PacketConversion, PacketSizeCountsTheFieldsAskedFor) {
    struct Case {
        uint32_t bits, size;
    } cases[] = {{0, 0},       {0x0001, 4},  {0x0080, 4},  {0x2000, 12},     {0x1000, 12},
                 {0x3FFF, 72}, {0x15F7, 48}, {0x0FFF, 48}, {0xFFFFFFFF, 72}, {0xFFFFC000, 0}};
    for (const Case& c : cases) EXPECT_EQ(packetSizeOf(c.bits), c.size) << std::hex << c.bits;
}

// In a 64-bit process mask 0x2001 stores 4 words, 16 bytes, but its record has 6: the handle, its
// zero upper half, three more words and one of padding, 24 bytes.
TEST(PacketConversion, CopyWritesTheAskedFieldsInBitOrderAndNothingMore) {
    const uint32_t masks[] = {0,      PK_X,   0x3FFF, 0x0180, 0x1000,     0x2000,     0x15F7,
                              0x15D4, 0x2001, 0x0C21, 0x1FFE, 0xFFFFFFFF, 0xFFFFC000};
    const PacketSlot slot = numberedSlot();
    for (uint32_t mask : masks) {
        SCOPED_TRACE(testing::Message() << "lcPktData 0x" << std::hex << mask);
        std::vector<uint32_t> expected;
        size_t storedWords = 0;
        for (uint32_t i = 0; i < 18; ++i) {
            if (!(mask & pkBitOfWord[i])) continue;
            expected.push_back(0xA0000000u + i);
            ++storedWords;
            // A 64-bit process's handle is 8 bytes: the stored one, zero-extended.
            if (i == 0 && sizeof(HCTX) == 8) expected.push_back(0);
        }
        // Such a record is then padded to a multiple of 8, with zeros.
        if (sizeof(HCTX) == 8 && (mask & PK_CONTEXT) && expected.size() % 2) expected.push_back(0);
        const size_t size = expected.size() * 4;
        // packetSizeOf leaves out the widened handle and the padding, so it is held against the
        // stored words and not against size.
        EXPECT_EQ(packetSizeOf(mask), storedWords * 4);

        // One byte in: the fields need no alignment.
        unsigned char buffer[1 + 80 + 8];
        // The longest record, 0x3FFF in a 64-bit process, takes 18 + 1 + 1 = 20 words or 80 bytes,
        // so at least 8 filler bytes remain behind every record to show a write past its end.
        std::memset(buffer, 0xEE, sizeof buffer);
        unsigned char* end = copyWTPACKET(mask, buffer + 1, slot);
        EXPECT_EQ(end, buffer + 1 + size);
        std::vector<uint32_t> written(expected.size());
        std::memcpy(written.data(), buffer + 1, size);
        EXPECT_EQ(written, expected);
        EXPECT_EQ(buffer[0], 0xEE);
        for (size_t i = 1 + size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;

        // With a null destination the returned end is counted from address 0, which makes it the
        // record size itself.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(copyWTPACKET(mask, nullptr, slot)), size) << "null destination";
    }
}

// Positions outside the input area map on the same line, saturated at the
// 32-bit range rather than wrapped.
TEST(PacketConversion, AxisMapsLinearlyIntoTheOutputExtentsAndSaturates) {
    // With extents of the same sign the result is the distance from inOrg, scaled and cut toward
    // zero, plus outOrg: -5 * 1920 / 1000 is -9.6 and gives -9. With different signs the distance
    // counts from the other end: (1000 - 250) * 1080 / 1000 = 810. The origin is added after the
    // cut, so 99 with origin 100 gives -1 + 10 = 9.
    struct Case {
        const char* what;
        int32_t v, inOrg, inExt, outOrg, outExt, result;
    } cases[] = {
        {"middle", 500, 0, 1000, 0, 1920, 960},
        {"middle, reversed", 500, 0, 1000, 0, -1080, 540},
        {"truncated", 1, 0, 3, 0, 100, 33},
        {"reversed, truncated", 1, 0, 3, 0, -100, 66},
        {"input origin", 0, 0, 1000, 0, 1920, 0},
        {"input end", 1000, 0, 1000, 0, 1920, 1920},
        {"input origin, reversed", 0, 0, 1000, 0, -1080, 1080},
        {"input end, reversed", 1000, 0, 1000, 0, -1080, 0},
        {"both origins moved", 100, 100, 1000, -50, 1920, -50},
        {"both origins moved, end", 1100, 100, 1000, -50, 1920, 1870},
        {"both extents negative", 250, 0, -1000, 0, -1080, 270},
        {"negative input extent only", 250, 0, -1000, 0, 1080, 810},
        {"no output extent", 250, 0, 1000, 40, 0, 40},
        {"no input extent: unchanged", 250, 0, 0, 40, 1920, 250},
        {"below the input area", -5, 0, 1000, 0, 1920, -9},
        {"far below", INT_MIN, 0, 1000, 0, 1920, INT_MIN},
        {"below a moved origin", 99, 100, 1000, 10, 1920, 9},
        {"beyond the input area", 1500, 0, 1000, 0, 1920, 2880},
        {"beyond a part of the tablet", 1500, 200, 800, 0, 1920, 3120},
        {"far beyond", INT_MAX, 0, 1000, 0, 1920, INT_MAX},
        {"below, reversed", -5, 0, 1000, 0, -1080, 1085},
        {"far below, reversed", INT_MIN, 0, 1000, 0, -1080, INT_MAX},
        {"beyond, reversed", 1500, 0, 1000, 0, -1080, -540},
        {"far beyond, reversed", INT_MAX, 0, 1000, 0, -1080, INT_MIN},
        {"difference beyond 32 bits", INT_MAX, INT_MIN, 1000, 0, 1920, INT_MAX},
        {"difference beyond 32 bits, below", INT_MIN, INT_MAX, 1000, 0, 1920, INT_MIN},
        {"product beyond 64 bits", INT_MIN, INT_MAX, 1, 0, INT_MIN, INT_MAX},
        {"just inside 32 bits", 1000, 0, 1000, INT_MAX - 1920, 1920, INT_MAX},
        {"just outside 32 bits", 1001, 0, 1000, INT_MAX - 1920, 1920, INT_MAX},
        {"widest extents", INT_MAX, 0, INT_MAX, 0, INT_MAX, INT_MAX},
    };
    // The product case needs (1 + 2^32 - 1) * 2^31 = 2^63, one more than a signed 64-bit integer
    // holds, and must still saturate instead of changing sign.
    for (const Case& c : cases)
        EXPECT_EQ(mapAxis(c.v, c.inOrg, c.inExt, c.outOrg, c.outExt), c.result) << c.what;
}

TEST(PacketConversion, PositionMapsBothAxesAndFlipsY) {
    // A zero input extent on either axis leaves both coordinates unchanged. The y origin is
    // subtracted, not added: 810 - 100 = 710. With a negative output y extent the expected y is
    // the scaled distance without its sign, 108 for -100 and 5400 for 5000. With saiVersion11 set,
    // a negative x origin is left out, so 480 stays 480, while a positive one still counts: 480 +
    // 1920 = 2400.
    struct Case {
        const char* what;
        int32_t x, y;
        int32_t inExtX, inExtY, outOrgX, outOrgY, outExtX, outExtY;
        uint32_t sai;
        int32_t mappedX, mappedY;
    } cases[] = {
        {"screen", 250, 250, 1000, 1000, 0, 0, 1920, 1080, 0, 480, 810},
        {"y reversed", 250, 250, 1000, 1000, 0, 0, 1920, -1080, 0, 480, 270},
        {"y origin moved", 250, 250, 1000, 1000, 0, 100, 1920, 1080, 0, 480, 710},
        {"no input x extent", 250, 250, 0, 1000, 0, 0, 1920, 1080, 0, 250, 250},
        {"no input y extent", 250, 250, 1000, 0, 0, 0, 1920, 1080, 0, 250, 250},
        {"no output y extent", 250, 250, 1000, 1000, 0, 0, 1920, 0, 0, 480, 0},
        {"before the area", -100, -100, 1000, 1000, 0, 0, 1920, 1080, 0, -192, 1188},
        {"past the area", 5000, 5000, 1000, 1000, 0, 0, 1920, 1080, 0, 9600, -4320},
        {"before the area, y reversed", -100, -100, 1000, 1000, 0, 0, 1920, -1080, 0, -192, 108},
        {"past the area, y reversed", 5000, 5000, 1000, 1000, 0, 0, 1920, -1080, 0, 9600, 5400},
        {"far before the area", INT_MIN, INT_MIN, 1000, 1000, 0, 0, 1920, 1080, 0, INT_MIN, INT_MAX},
        {"far past the area", INT_MAX, INT_MAX, 1000, 1000, 0, 0, 1920, 1080, 0, INT_MAX, INT_MIN},
        {"far before the area, y reversed", INT_MIN, INT_MIN, 1000, 1000, 0, 0, 1920, -1080, 0, INT_MIN, INT_MAX},
        {"flip beyond 32 bits", 0, INT_MIN, 1, 1, 0, 0, 1920, INT_MAX, 0, 0, INT_MAX},
        {"left screen", 250, 250, 1000, 1000, -1920, 0, 1920, 1080, 0, -1440, 810},
        {"left screen, SAI 1.1", 250, 250, 1000, 1000, -1920, 0, 1920, 1080, 1, 480, 810},
        {"right screen, SAI 1.1", 250, 250, 1000, 1000, 1920, 0, 1920, 1080, 1, 2400, 810},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ContextRecord context{};
        // The input origins stay 0 from the initialisation above, so every case measures from 0.
        LOGCONTEXTW& lc = context.logContext;
        lc.lcInExtX = c.inExtX;
        lc.lcInExtY = c.inExtY;
        lc.lcOutOrgX = c.outOrgX;
        lc.lcOutOrgY = c.outOrgY;
        lc.lcOutExtX = c.outExtX;
        lc.lcOutExtY = c.outExtY;
        context.saiVersion11 = c.sai;
        PacketSlot slot{};
        slot.pkX = c.x;
        slot.pkY = c.y;
        mapPosition(context, slot);
        EXPECT_EQ(slot.pkX, c.mappedX);
        EXPECT_EQ(slot.pkY, c.mappedY);
    }
}

// The batch copy writes the pieces of a contained layout for several packets
// at once, so none may write outside its packet (before it included), and
// none may read before its slot; most layouts are contained, among them those
// that no fixed path covers, such as a GTK-style client's.
TEST(PacketConversion, ContainedPiecesStayInsideThePacketAndTheSlot) {
    // Counts the layouts really checked. Without the test on it at the end, a contained() that
    // refused every layout would skip the whole loop and pass.
    uint32_t contained = 0;
    for (uint32_t pktData = 0; pktData < 0x4000; ++pktData) {
        const PacketLayout layout(pktData);
        if (!layout.contained()) continue;
        ++contained;
        ASSERT_EQ(layout.overrun(), 0u) << std::hex << pktData;
        for (uint32_t k = 0; k < layout.pieceCount(); ++k) {
            const PacketLayout::Piece piece = layout.pieces()[k];
            // A piece moves 16 bytes at once, so it is its end, not just its start, that has to
            // lie within the record.
            ASSERT_LE(piece.to + 16u, layout.size()) << std::hex << pktData << ", piece " << k;
            // Reading may go past the slot by as much as the layout itself announces in
            // overread(); writing gets no such allowance.
            ASSERT_LE(piece.from + 16u, sizeof(PacketSlot) + layout.overread()) << std::hex << pktData << ", piece " << k;
        }
    }
    EXPECT_TRUE(PacketLayout(0x15F1).contained());
    EXPECT_GT(contained, 0x4000u / 2);
}
