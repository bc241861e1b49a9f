#include "delivery/RelativePackets.h"
#include "frame/Wintab.h"
#include "shared/LoopArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace WT;

namespace {

// A private ring whose slots the cases fill: serial n carries buttons and
// values the case gives.
struct Ring {
    std::unique_ptr<RingRegion> region = std::make_unique<RingRegion>();
    uint32_t readCounter = 0;
    uint32_t writeCounter = 1;

    void add(uint32_t buttons, int32_t x, uint32_t pressure) {
        PacketSlot& slot = region->slots[writeCounter % ringSlotCount];
        slot = PacketSlot{};
        slot.pkSerialNumber = writeCounter++;
        slot.pkButtons = buttons;
        slot.pkX = x;
        slot.pkY = -x;
        slot.pkNormalPressure = pressure;
    }
    void restart() { readCounter = 0, writeCounter = 1; }
    RingSlots slots() const { return RingSlots(*region, readCounter, writeCounter); }
};

// Buttons, x, y and pressure relative, after the handle and the serial.
constexpr uint32_t layout = PK_SERIAL_NUMBER | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
struct Packet {
    uint32_t serial, buttons;
    int32_t x, y;
    uint32_t pressure;
};
static_assert(sizeof(Packet) == 20, "");

RelativeReader reader(uint32_t generation = 1, uint32_t relative = PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE) {
    return {7, generation, layout, relative, sizeof(Packet)};
}

// What a read from `first` of `count` packets hands out.
std::vector<Packet> read(RelativeBases& bases, const Ring& ring, uint32_t first, uint32_t count, bool keep,
                         const RelativeReader& r = reader()) {
    std::vector<Packet> out(count);
    for (uint32_t i = 0; i < count; ++i) {
        const PacketSlot& slot = ring.region->slots[(first + i) % ringSlotCount];
        out[i] = {slot.pkSerialNumber, slot.pkButtons, slot.pkX, slot.pkY, slot.pkNormalPressure};
    }
    bases.convert(r, reinterpret_cast<unsigned char*>(out.data()), ring.slots(), first, count, keep);
    return out;
}

uint32_t tbn(uint32_t code, uint32_t button) { return code << 16 | button; }

} // namespace

// One change a packet, in button-number order: a packet that changes two
// buttons tells the lower one and leaves the other for the next packet.
TEST(RelativeBase, ButtonsTellOneChangeAPacketInOrder) {
    struct Case {
        uint32_t mask;
        uint32_t told;
    } cases[] = {
        {0x0, tbn(TBN_NONE, 0)}, {0x1, tbn(TBN_DOWN, 0)}, {0x1, tbn(TBN_NONE, 0)}, {0x3, tbn(TBN_DOWN, 1)},
        {0x1, tbn(TBN_UP, 1)},   {0x5, tbn(TBN_DOWN, 2)}, {0x2, tbn(TBN_UP, 0)},   {0x2, tbn(TBN_DOWN, 1)},
        {0x2, tbn(TBN_UP, 2)},   {0x0, tbn(TBN_UP, 1)},   {0x0, tbn(TBN_NONE, 0)},
    };
    Ring ring;
    for (const Case& c : cases) ring.add(c.mask, 0, 0);
    RelativeBases bases;
    std::vector<uint32_t> told;
    for (uint32_t serial = 1; serial < ring.writeCounter; ++serial) {
        told.push_back(read(bases, ring, serial, 1, true)[0].buttons);
        ring.readCounter = serial;
    }
    std::vector<uint32_t> expected;
    for (const Case& c : cases) expected.push_back(c.told);
    EXPECT_EQ(told, expected);
}

// The base of a read: the context's last packet, one the read skipped, or
// nothing pressed and no change after the ring started again.
TEST(RelativeBase, ChangesAreTakenAgainstThePacketBeforeInTheStream) {
    Ring ring;
    ring.add(0x1, 100, 50);   // 1
    ring.add(0x1, 130, 80);   // 2
    ring.add(0x1, 120, 90);   // 3
    ring.add(0x0, 125, 0);    // 4
    RelativeBases bases;

    Packet first = read(bases, ring, 1, 1, true)[0];
    EXPECT_EQ(first.buttons, tbn(TBN_DOWN, 0)) << "against nothing pressed";
    EXPECT_EQ(first.x, 0) << "the first packet changes nothing";
    EXPECT_EQ(first.pressure, 0u);
    EXPECT_EQ(first.serial, 1u) << "absolute fields stay";
    ring.readCounter = 1;

    // A peek moves nothing: the same packet read twice gives the same bytes.
    const Packet peeked = read(bases, ring, 2, 1, false)[0];
    const Packet got = read(bases, ring, 2, 1, true)[0];
    EXPECT_EQ(std::memcmp(&peeked, &got, sizeof got), 0);
    EXPECT_EQ(got.x, 30);
    EXPECT_EQ(got.y, -30);
    EXPECT_EQ(got.pressure, 30u);
    ring.readCounter = 2;

    // Packet 3 skipped (still queued when 4 is taken): 4 is against 3.
    const Packet after = read(bases, ring, 4, 1, true)[0];
    EXPECT_EQ(after.x, 5);
    EXPECT_EQ(after.pressure, static_cast<uint32_t>(-90));
    EXPECT_EQ(after.buttons, tbn(TBN_UP, 0));
    ring.readCounter = 4;

    // Another context went on top and back: the serials start again.
    ring.restart();
    ring.add(0x1, 500, 10);
    const Packet restarted = read(bases, ring, 1, 1, true)[0];
    EXPECT_EQ(restarted.buttons, tbn(TBN_DOWN, 0));
    EXPECT_EQ(restarted.x, 0);

    // A new open or set of the context starts afresh too.
    ring.readCounter = 1;
    ring.add(0x1, 510, 10);
    EXPECT_EQ(read(bases, ring, 2, 1, true, reader(2))[0].buttons, tbn(TBN_DOWN, 0));
}

// The ring emptied by this context's own request: the newest packet is the
// base and the next stream goes on from it, whatever its serials.
TEST(RelativeBase, EmptyingTheRingKeepsTheNewestAsTheBase) {
    Ring ring;
    ring.add(0x1, 100, 50);
    ring.add(0x3, 140, 60);
    RelativeBases bases;
    read(bases, ring, 1, 1, true);
    ring.readCounter = 1;
    bases.skipAll(reader(), ring.slots());
    ring.restart();
    ring.add(0x1, 150, 60);
    const std::vector<Packet> next = read(bases, ring, 1, 1, true);
    EXPECT_EQ(next[0].buttons, tbn(TBN_UP, 1));
    EXPECT_EQ(next[0].x, 10);

    // Only the fields asked for change; the others stay absolute.
    ring.readCounter = 1;
    ring.add(0x1, 170, 70);
    const Packet xOnly = read(bases, ring, 2, 1, true, reader(1, PK_X))[0];
    EXPECT_EQ(xOnly.x, 20);
    EXPECT_EQ(xOnly.y, -170);
    EXPECT_EQ(xOnly.buttons, 0x1u);
    EXPECT_EQ(xOnly.pressure, 70u);
}
