// What an application receives is laid out in its own width, while the shared
// records keep one layout for every process.
#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "delivery/PacketConversion.h"
#include "support/CrossWidthApp.h"
#include "support/EnvironmentNotReady.h"
#include "support/PacketRecord.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

using namespace WT;

namespace {

// Records as applications declare them for other lcPktData values. An odd
// number of 4-byte fields after the handle leaves room for padding.
struct ContextXY {  // PK_CONTEXT | PK_X | PK_Y
    HCTX pkContext;
    LONG pkX;
    LONG pkY;
};
struct ContextX {  // PK_CONTEXT | PK_X
    HCTX pkContext;
    LONG pkX;
};
struct PaintingPacket {  // every field up to the orientation, but PK_CHANGED
    HCTX pkContext;
    UINT pkStatus;
    DWORD pkTime;
    UINT pkSerialNumber;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    LONG pkZ;
    UINT pkNormalPressure;
    UINT pkTangentPressure;
    int orAzimuth;
    int orAltitude;
    int orTwist;
};
struct NoContext {  // PK_X | PK_Y | PK_NORMAL_PRESSURE
    LONG pkX;
    LONG pkY;
    UINT pkNormalPressure;
};

} // namespace

TEST(CrossWidthLayout, PacketStrideIsTheSizeOfThisWidthsRecord) {
    struct Case {
        const char* what;
        uint32_t pktData;
        size_t record;  // sizeof the application's record in this width
        uint32_t stored;
    } cases[] = {
        {"every field", fullPacketData, sizeof(FullPacket), 72},
        {"the default context's fields", defaultPacketData, sizeof(DefaultPacket), 48},
        {"context, x, y", 0x0181, sizeof(ContextXY), 12},
        {"context, x", 0x0081, sizeof(ContextX), 8},
        {"a painting program's fields", 0x1FF7, sizeof(PaintingPacket), 56},
        {"no context", 0x0580, sizeof(NoContext), 12},
        {"nothing", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nativePacketSizeOf(c.pktData), c.record);
        EXPECT_EQ(packetSizeOf(c.pktData), c.stored) << "the shared size does not depend on the width";
    }
}

TEST(CrossWidthLayout, CopiedFieldsLandWhereThisWidthsCompilerPutsThem) {
    const PacketSlot slot = numberedSlot();
    FullPacket full;
    std::memset(&full, 0xEE, sizeof full);
    unsigned char* end = copyWTPACKET(fullPacketData, reinterpret_cast<unsigned char*>(&full), slot);
    EXPECT_EQ(end, reinterpret_cast<unsigned char*>(&full) + sizeof full) << "the whole record";
    // A 64-bit record's padding is written too, with zeros.
    for (size_t i = offsetof(FullPacket, roYaw) + 4; i < sizeof full; ++i)
        EXPECT_EQ(reinterpret_cast<unsigned char*>(&full)[i], 0) << "byte " << i;
    EXPECT_EQ(handleValue(full.pkContext), 0xA0000000u) << "the stored handle, zero-extended";
    EXPECT_EQ(full.pkStatus, 0xA0000001u);
    EXPECT_EQ(full.pkSerialNumber, 0xA0000004u);
    EXPECT_EQ(static_cast<uint32_t>(full.pkX), 0xA0000007u);
    EXPECT_EQ(full.pkTangentPressure, 0xA000000Bu);
    EXPECT_EQ(static_cast<uint32_t>(full.orAzimuth), 0xA000000Cu);
    EXPECT_EQ(static_cast<uint32_t>(full.roYaw), 0xA0000011u);

    DefaultPacket packet;
    std::memset(&packet, 0xEE, sizeof packet);
    end = copyWTPACKET(defaultPacketData, reinterpret_cast<unsigned char*>(&packet), slot);
    EXPECT_EQ(end, reinterpret_cast<unsigned char*>(&packet) + sizeof packet);
    EXPECT_EQ(handleValue(packet.pkContext), 0xA0000000u);
    EXPECT_EQ(packet.pkTime, 0xA0000002u);
    EXPECT_EQ(packet.pkSerialNumber, 0xA0000004u);
    EXPECT_EQ(packet.pkButtons, 0xA0000006u);
    EXPECT_EQ(packet.pkNormalPressure, 0xA000000Au);
    EXPECT_EQ(static_cast<uint32_t>(packet.orTwist), 0xA000000Eu);
}

TEST(CrossWidthLayout, ContextsStoreThirtyTwoBitValues) {
    CrossWidthApp app(windowOrNotReady);
    ASSERT_TRUE(app.open(L"layout", fullPacketData));
    const uint32_t handle = static_cast<uint32_t>(handleValue(app.context()));
    ASSERT_EQ(handleValue(app.context()), handle) << "a handle is a 32-bit number in every width";
    ContextRecord* record = ctxManager.getContext(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->packetSize, 72u);
    EXPECT_EQ(record->ownerWindow, app.windowValue());
    EXPECT_EQ(record->window(), app.window());

    LOGCONTEXTW lc{};
    EXPECT_TRUE(WTGetW(app.context(), &lc));
    if (sizeof(HCTX) == 8) {
        // A 64-bit value whose low half is a valid handle names no context.
        const uintptr_t highBit = static_cast<uintptr_t>(UINT64_C(1) << 32);
        HCTX wide = reinterpret_cast<HCTX>(static_cast<uintptr_t>(handle) | highBit);
        EXPECT_FALSE(WTGetW(wide, &lc));
        EXPECT_FALSE(WTEnable(wide, FALSE));
        EXPECT_FALSE(WTClose(wide));
        EXPECT_NE(ctxManager.getContext(handle), nullptr);
    }
}
