/*
 * Puts pen packets into the shared ring and checks what each read function copies, removes, counts
 * and posts. The ring is described by two counters: the serial last removed and the serial to be
 * written next, so the queue holds the serials between them and is empty when they differ by one.
 * The Ring fixture supplies a reader record in the shared context table, a local writer record,
 * and packets whose contents can be predicted from their serial. The last two tests read while a
 * helper process writes, and stop it through a small shared region.
 */
#include "contexts/CtxManager.h"
#include "delivery/PacketBuilder.h"
#include "delivery/PacketConversion.h"
#include "delivery/PacketReader.h"
#include "diag/PerformanceCounter.h"
#include "shared/CrossProcessLock.h"
#include "shared/LockGate.h"
#include "shared/LoopArray.h"
#include "support/EnvironmentNotReady.h"
#include "support/Helper.h"
#include "support/RingCheck.h"
#include "support/TestRegion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace WT;

namespace {

// Sets 14 bits. Orientation and rotation stand for three values each, so this makes 12 + 3 + 3 =
// 18 values, or 72 bytes in the stored layout. The reader needs all of them because its output is
// examined as FullPacket.
constexpr uint32_t allFields = 0x3FFF;

class Ring : public testing::Test {
protected:
    // The window comes before the reader record, which stores its value, and it must be real
    // because cursor changes are posted to it. The writer record never enters the table; putPacket
    // only takes its settings from it.
    void SetUp() override {
        ASSERT_TRUE(loopArray.mapped());
        window_ = windowOrNotReady(
            CreateWindowExW(0, L"STATIC", L"ring reader", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
        reader_ = &addRecord(0, allFields);
        writer_.handle = ringCheckContext;
        writer_.realCursor = 1;
    }

    // A record of the shared table, on top, owned by this process's window.
    ContextRecord& addRecord(int index, uint32_t pktData) {
        // Overwrites the table entry directly instead of opening a context, so no opening messages
        // reach the window and mix with those a test looks for.
        ContextRecord& r = ctxManager.region()->table[index];
        r.handle = ctxManager.nextHandle();
        r.ownerProcessId = GetCurrentProcessId();
        // The table keeps window values as signed 32-bit numbers, the same for processes of both
        // widths.
        r.ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(window_));
        r.overlapOrder = 0;
        // No cursor has been seen yet, so the first packet copied for this record counts as a
        // cursor change.
        r.lastCursor = -1;
        r.logContext.lcPktData = pktData;
        // The packet size must follow from the field selection; set the two together, or copies
        // would be spaced wrongly.
        r.packetSize = packetSizeOf(pktData);
        r.logContext.lcMsgBase = WT_DEFBASE;
        return r;
    }

    // Puts n packets of the check pattern; returns the last serial.
    uint32_t putChecks(uint32_t n, uint32_t cursor = 1) {
        uint32_t serial = 0;
        for (uint32_t i = 0; i < n; ++i) {
            // The write counter is read before the put because the check pattern includes the
            // serial the packet is about to get. That prediction is exact only while nobody else
            // writes or clears in between.
            uint32_t expected = loopArray.region()->writeCounter;
            // The sequence number goes on growing through clear(), so packets from before and
            // after a clear can be told apart even when their serials are equal.
            serial = putPacket(loopArray, writer_, ringCheckReport(expected, ++sequence_), cursor);
        }
        return serial;
    }

    // Queue of serials first..last (nothing else queued).
    void queueSerials(uint32_t first, uint32_t last) {
        // Clearing restarts the serials at 1. For (5, 9), serials 1 to 9 are put and then 4 is
        // taken, which removes 1 to 4 as well and leaves the counters at 4 and 10. The removed
        // packet stays behind in scratch_[0].
        loopArray.clear();
        putChecks(last);
        if (first > 1) {
            ASSERT_EQ(getPacket(loopArray, reader_, first - 1, scratch_), 1);
        }
    }

    std::pair<uint32_t, uint32_t> counters() {
        uint32_t r = 0, w = 0;
        loopArray.counters(r, w);
        return {r, w};
    }

    // n must not be larger than the vector.
    std::vector<uint32_t> serialsIn(const std::vector<FullPacket>& packets, size_t n) {
        std::vector<uint32_t> serials;
        for (size_t i = 0; i < n; ++i) serials.push_back(packets[i].pkSerialNumber);
        return serials;
    }

    std::vector<uint32_t> csrChanges() {
        std::vector<uint32_t> serials;
        MSG msg;
        // The filter admits this one message and removes it, so each call reports only changes
        // since the previous call and leaves other messages queued.
        while (PeekMessageW(&msg, window_, WT_DEFBASE + WT_CSRCHANGE_OFFSET, WT_DEFBASE + WT_CSRCHANGE_OFFSET, PM_REMOVE)) {
            EXPECT_EQ(static_cast<uint32_t>(msg.lParam), reader_->handle);
            serials.push_back(static_cast<uint32_t>(msg.wParam));
        }
        return serials;
    }

    HWND window_ = nullptr;
    ContextRecord* reader_ = nullptr;
    ContextRecord writer_{};
    uint32_t sequence_ = 0;
    // Has room for as many packets as the ring has slots, so a read of the whole queue always
    // fits.
    FullPacket scratch_[ringSlotCount] = {};
};

std::vector<uint32_t> range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for (uint32_t s = first; s <= last; ++s) v.push_back(s);
    return v;
}

} // namespace

TEST_F(Ring, NewRegionIsEmptyAndTheFirstPacketGoesToSlotOne) {
    EXPECT_EQ(counters(), std::make_pair(0u, 1u));
    // The put below leaves 0x15D4 here, so the different starting value proves that the field is
    // really written.
    for (const PacketSlot& slot : loopArray.region()->slots) ASSERT_EQ(slot.pkChanged, 0x15F4u);
    EXPECT_EQ(getPackets(loopArray, reader_, 10, scratch_, ReadMode::get), 0u);

    // Fields the driver gives no value for are 0, whatever the slot held
    // (another process may have written anything there).
    PacketSlot& slot = loopArray.region()->slots[1];
    slot.pkZ = 11;
    slot.orTwist = 12;
    slot.roPitch = 13;
    slot.roRoll = 14;
    slot.roYaw = 15;
    PenReport report{};
    report.x = 250;
    report.y = 250;
    report.pressure = 321;
    report.buttons = 0x83;
    // The output follows from these extents: x = 250 * 1920 / 1000 = 480, and y = 1080 - 250 *
    // 1080 / 1000 = 810, since y is flipped.
    writer_.logContext.lcInExtX = writer_.logContext.lcInExtY = 1000;
    writer_.logContext.lcOutExtX = 1920;
    writer_.logContext.lcOutExtY = 1080;
    // The packet's time is taken during the put, so it must lie between two readings of the same
    // clock.
    DWORD before = GetTickCount();
    EXPECT_EQ(putPacket(loopArray, writer_, report, 6), 1u);
    DWORD after = GetTickCount();

    EXPECT_EQ(counters(), std::make_pair(0u, 2u));
    EXPECT_EQ(slot.pkContext, ringCheckContext);
    EXPECT_EQ(slot.pkStatus, 0u);
    EXPECT_GE(slot.pkTime, before);
    EXPECT_LE(slot.pkTime, after);
    EXPECT_EQ(slot.pkChanged, 0x15D4u);
    EXPECT_EQ(slot.pkSerialNumber, 1u);
    EXPECT_EQ(slot.pkCursor, 6u);
    EXPECT_EQ(slot.pkButtons, 0x83u);
    EXPECT_EQ(slot.pkX, 480);
    EXPECT_EQ(slot.pkY, 810);
    EXPECT_EQ(slot.pkNormalPressure, 321u);
    EXPECT_EQ(slot.pkTangentPressure, 321u);
    EXPECT_EQ(slot.orAzimuth, 0);
    // No tilt means an upright pen: 90 degrees in tenths.
    EXPECT_EQ(slot.orAltitude, 900);
    EXPECT_EQ(slot.pkZ, 0);
    EXPECT_EQ(slot.orTwist, 0);
    EXPECT_EQ(slot.roPitch, 0);
    EXPECT_EQ(slot.roRoll, 0);
    EXPECT_EQ(slot.roYaw, 0);
}

TEST_F(Ring, CursorIsTheDriversOnlyForAContextThatAskedForRealCursors) {
    // Without real cursors the packet carries cursor 1, although the driver passes 6.
    writer_.realCursor = 0;
    putPacket(loopArray, writer_, PenReport{}, 6);
    writer_.realCursor = 1;
    putPacket(loopArray, writer_, PenReport{}, 6);
    EXPECT_EQ(loopArray.region()->slots[1].pkCursor, 1u);
    EXPECT_EQ(loopArray.region()->slots[2].pkCursor, 6u);
}

TEST_F(Ring, AtMost448PacketsAreQueuedAndTheOldestIsDropped) {
    putChecks(448);
    EXPECT_EQ(counters(), std::make_pair(0u, 449u));
    // A null buffer only counts, so the whole queue can be measured without copying or removing
    // anything.
    EXPECT_EQ(getPackets(loopArray, reader_, 1000, nullptr, ReadMode::peek), 448u);
    putChecks(1);
    // Serial 449 is the 449th packet queued, one too many, so the read counter moves to 1 and
    // serial 1 is lost.
    EXPECT_EQ(counters(), std::make_pair(1u, 450u));
    EXPECT_EQ(getPackets(loopArray, reader_, 1000, scratch_, ReadMode::peek), 448u);
    EXPECT_EQ(serialsIn({scratch_, scratch_ + 448}, 448), range(2, 449));
    putChecks(100);
    // After 549 puts the newest 448 remain: 549 - 448 = 101 is the last serial dropped.
    EXPECT_EQ(counters(), std::make_pair(101u, 550u));
    // Serials 102..549 run through the end of the slots and round again.
    ASSERT_EQ(getPackets(loopArray, reader_, 1000, scratch_, ReadMode::get), 448u);
    std::vector<FullPacket> copied(scratch_, scratch_ + 448);
    EXPECT_EQ(serialsIn(copied, 448), range(102, 549));
    for (const FullPacket& p : copied) ASSERT_EQ(ringCheckFault(p), "") << p.pkSerialNumber;
    // The last removed serial is now one below the next to be written, which is the empty state.
    EXPECT_EQ(counters(), std::make_pair(549u, 550u));
}

// The queue holds 5 to 9 in each case. A serial inside it is copied, and the read counter jumps to
// it: taking 7 also discards 5 and 6. A serial outside it returns 0 and leaves both counters
// alone.
TEST_F(Ring, GetPacketTakesOneSerialAndEveryOlderOne) {
    struct Case {
        const char* what;
        uint32_t serial;
        int result;
        uint32_t readCounterAfter;
    } cases[] = {
        {"serial 0", 0, 0, 4},
        {"the last one removed", 4, 0, 4},
        {"the next to come", 10, 0, 4},
        {"far ahead", 0xFFFFFFFFu, 0, 4},
        {"the oldest", 5, 1, 5},
        {"one in the middle", 7, 1, 7},
        {"the newest", 9, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs a fresh queue, since a successful read has removed packets.
        queueSerials(5, 9);
        FullPacket out{};
        EXPECT_EQ(getPacket(loopArray, reader_, c.serial, &out), c.result);
        EXPECT_EQ(counters(), std::make_pair(c.readCounterAfter, 10u));
        if (c.result) {
            EXPECT_EQ(out.pkSerialNumber, c.serial);
            EXPECT_EQ(static_cast<uint32_t>(out.pkX), c.serial);
            EXPECT_EQ(ringCheckFault(out), "");
        }
    }
    loopArray.clear();
    // On an empty ring serial 1 is the next to come, so it is refused although its slot still
    // holds an old packet.
    EXPECT_EQ(getPacket(loopArray, reader_, 1, scratch_), 0);
}

// A one-packet read takes the lock the quick way only while nothing needs
// the general one: a waiting writer, a word left under this process's id, and
// sound counters that the general way then reads all give the oldest packet
// and leave the lock free.
TEST_F(Ring, OnePacketReadsGoTheGeneralWayWhenTheyMust) {
    // Keeps what raise() returned, because lower() needs that same value afterwards.
    uint64_t raised = 0;
    const struct {
        const char* what;
        std::function<void()> before, after;
    } cases[] = {
        {"nothing in the way", [] {}, [] {}},
        {"a writer waits", [&] { raised = WriterFlag::shared().raise(); }, [&] { WriterFlag::shared().lower(raised); }},
        {"the word left under our id", [] { *loopArray.ringLock() = ownLockId(); }, [] {}},
    };
    ASSERT_TRUE(WriterFlag::shared().mapped());
    // Two gates for one word would let two threads of this process in at once.
    ASSERT_NE(loopArray.ringGate(), nullptr);
    EXPECT_EQ(loopArray.ringGate(), WT::existingGate(loopArray.ringLock())) << "the quick way's gate is the word's";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ReadMode mode : {ReadMode::peek, ReadMode::get}) {
            // The queue is built before the obstacle is set up, so only the read under test meets
            // it. It is rebuilt for each mode because a get removes the first packet.
            queueSerials(1, 3);
            c.before();
            EXPECT_EQ(getPackets(loopArray, reader_, 1, scratch_, mode), 1u);
            // The obstacle is cleared before the checks, so a failed expectation cannot leave a
            // raised flag for the next case.
            c.after();
            EXPECT_EQ(scratch_[0].pkSerialNumber, 1u);
            // Zero means the lock is free. This must hold even where the word already carried our
            // id before the read.
            EXPECT_EQ(*loopArray.ringLock(), 0u);
            EXPECT_EQ(counters(), std::make_pair(mode == ReadMode::get ? 1u : 0u, 4u));
        }
    }
}

TEST_F(Ring, GetPacketsPeeksOrTakesTheOldest) {
    queueSerials(5, 9);
    // Even in get mode a null buffer removes nothing; the counters checked below still start at 4.
    // The maximum of 0 does not limit the count either.
    EXPECT_EQ(getPackets(loopArray, reader_, 0, nullptr, ReadMode::get), 5u) << "a null buffer counts";
    EXPECT_EQ(getPackets(loopArray, reader_, 2, scratch_, ReadMode::peek), 2u);
    EXPECT_EQ(serialsIn({scratch_, scratch_ + 2}, 2), range(5, 6));
    // With a real buffer a maximum of 0 is obeyed: nothing is copied and nothing removed.
    EXPECT_EQ(getPackets(loopArray, reader_, 0, scratch_, ReadMode::get), 0u);
    EXPECT_EQ(counters(), std::make_pair(4u, 10u));
    EXPECT_EQ(getPackets(loopArray, reader_, 3, scratch_, ReadMode::get), 3u);
    EXPECT_EQ(serialsIn({scratch_, scratch_ + 3}, 3), range(5, 7));
    // A maximum far beyond the queue is cut to what is left, here serials 8 and 9.
    EXPECT_EQ(getPackets(loopArray, reader_, 0xFFFFFFFFu, scratch_, ReadMode::get), 2u);
    EXPECT_EQ(serialsIn({scratch_, scratch_ + 2}, 2), range(8, 9));
    EXPECT_EQ(getPackets(loopArray, reader_, 10, scratch_, ReadMode::get), 0u);
    EXPECT_EQ(getPackets(loopArray, reader_, 10, nullptr, ReadMode::get), 0u);
}

TEST_F(Ring, PacketsLandInTheReadersLayoutOnePacketSizeApart) {
    // Two fields of 4 bytes each make packets of 8 bytes, so three packets fill six of the eight
    // words.
    ContextRecord& narrow = addRecord(1, PK_SERIAL_NUMBER | PK_X);
    queueSerials(1, 3);
    uint32_t words[8];
    // The fill value shows in the last two words whether the copy ran past the third packet.
    std::fill(std::begin(words), std::end(words), 0xEEEEEEEEu);
    EXPECT_EQ(getPackets(loopArray, &narrow, 3, words, ReadMode::peek), 3u);
    // The check pattern puts the serial into x too, hence the equal pairs.
    const uint32_t expected[8] = {1, 1, 2, 2, 3, 3, 0xEEEEEEEEu, 0xEEEEEEEEu};
    EXPECT_TRUE(std::equal(std::begin(words), std::end(words), expected));
}

// The result counts the packets of the range that are queued, even when the maximum lets fewer be
// copied. With 5 to 9 queued, a get of 6 to 9 with maximum 2 returns 4, copies 6 and 7, and sets
// the read counter to 7, which drops 5 as well but keeps 8 and 9. When the range misses the queue
// or is reversed, the result is the length of the whole queue, 5, and the count is not written.
TEST_F(Ring, GetPacketRangeCopiesTheOverlapAndRemovesNoNewerPacket) {
    struct Case {
        const char* what;
        uint32_t first, last;
        int32_t maximum;
        ReadMode mode;
        uint32_t result;
        std::vector<uint32_t> copied;  // serials; an untouched count when `written` is false
        bool written;
        uint32_t readCounterAfter;
    } cases[] = {
        {"front of the queue", 3, 7, 10, ReadMode::get, 3, {5, 6, 7}, true, 7},
        {"back of the queue, peeked", 8, 20, 1, ReadMode::peek, 2, {8}, true, 4},
        {"exactly the queue", 5, 9, 5, ReadMode::peek, 5, {5, 6, 7, 8, 9}, true, 4},
        {"one packet", 6, 6, 10, ReadMode::peek, 1, {6}, true, 4},
        {"later start, removed", 7, 8, 10, ReadMode::get, 2, {7, 8}, true, 8},
        {"later start, cut by the maximum", 6, 9, 2, ReadMode::get, 4, {6, 7}, true, 7},
        {"maximum 0", 5, 9, 0, ReadMode::get, 5, {}, true, 4},
        {"negative maximum", 5, 9, -1, ReadMode::get, 5, {}, true, 4},
        {"wholly newer", 10, 20, 10, ReadMode::get, 5, {}, false, 4},
        {"wholly older", 1, 4, 10, ReadMode::get, 5, {}, false, 4},
        {"reversed", 8, 6, 10, ReadMode::get, 5, {}, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queueSerials(5, 9);
        // A value no call would store, so an untouched count can be told from a written 0.
        int32_t copied = -7;
        // Zeroed so that the entry just after the copied packets must still have serial 0.
        std::fill(std::begin(scratch_), std::end(scratch_), FullPacket{});
        EXPECT_EQ(getPacketRange(loopArray, reader_, c.first, c.last, scratch_, c.maximum, &copied, c.mode), c.result);
        if (c.written) {
            EXPECT_EQ(copied, static_cast<int32_t>(c.copied.size()));
            EXPECT_EQ(serialsIn({scratch_, scratch_ + c.copied.size()}, c.copied.size()), c.copied);
        } else {
            EXPECT_EQ(copied, -7);
        }
        EXPECT_EQ(scratch_[c.copied.size()].pkSerialNumber, 0u) << "nothing beyond the copied packets";
        EXPECT_EQ(counters(), std::make_pair(c.readCounterAfter, 10u));
    }
    queueSerials(5, 9);
    int32_t copied = -7;
    EXPECT_EQ(getPacketRange(loopArray, reader_, 5, 9, nullptr, 10, &copied, ReadMode::get), 5u) << "null buffer";
    EXPECT_EQ(copied, -7);
    // Finding 5 and 6 still queued also shows that the null-buffer get before it removed nothing.
    EXPECT_EQ(getPacketRange(loopArray, reader_, 5, 6, scratch_, 10, nullptr, ReadMode::peek), 2u) << "no place for the count";
    loopArray.clear();
    // On an empty ring even a range reaching over all small serials gives 0 and leaves the count
    // alone.
    EXPECT_EQ(getPacketRange(loopArray, reader_, 0, 100, scratch_, 10, &copied, ReadMode::get), 0u) << "empty";
    EXPECT_EQ(copied, -7);
}

TEST_F(Ring, ClearRestartsTheSerialsAndForgetsOlderOnes) {
    // Uses up sequence numbers 1 to 300, so the two packets put after the clear carry y = 301 and
    // 302, while their slots held y = 1 and 2 before.
    putChecks(300);
    loopArray.clear();
    EXPECT_EQ(counters(), std::make_pair(0u, 1u));
    EXPECT_EQ(getPacket(loopArray, reader_, 5, scratch_), 0) << "a serial from before";
    EXPECT_EQ(putChecks(2), 2u);
    FullPacket out[3] = {};
    // Three are asked for and two come, so nothing left in the slots from before the clear is
    // taken for a queued packet.
    EXPECT_EQ(getPackets(loopArray, reader_, 3, out, ReadMode::get), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i].pkSerialNumber, i + 1);
        EXPECT_EQ(out[i].pkY, static_cast<int32_t>(301 + i)) << "the new packet, not the slot's old one";
        EXPECT_EQ(ringCheckFault(out[i]), "");
    }
}

// Azimuth is in tenths of a degree, measured from positive y towards positive x: (5, 0) lies at 90
// degrees but comes out as 899, because the fraction is cut off. Altitude is 90 minus the length
// of the tilt, cut to whole degrees and then multiplied by ten: (1, 1) gives 90 - 1.41 = 88.59, so
// 880, and (127, 127) gives 90 - 179.6 = -89.6, so -890. The largest tilts thus go below zero.
TEST_F(Ring, TiltTurnsIntoAzimuthAndAltitude) {
    struct Case {
        int8_t tx, ty;
        int32_t azimuth, altitude;
    } cases[] = {{0, 0, 0, 900},  {0, -5, 1800, 850}, {5, 0, 899, 850},      {-5, 0, 2700, 850},
                 {3, 4, 368, 850}, {1, 1, 449, 880},   {127, 127, 449, -890}, {-128, -128, 2250, -910},
                 {0, 5, 0, 850}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.tx) << ", " << int(c.ty));
        PenReport report{};
        report.tiltX = c.tx;
        report.tiltY = c.ty;
        uint32_t serial = putPacket(loopArray, writer_, report, 1);
        // Serials map to slots by the remainder, so the packet just put can be examined in place
        // without reading it.
        const PacketSlot& slot = loopArray.region()->slots[serial % ringSlotCount];
        EXPECT_EQ(slot.orAzimuth, c.azimuth);
        EXPECT_EQ(slot.orAltitude, c.altitude);
    }
}

TEST_F(Ring, CursorChangesArePostedAndRemembered) {
    // Serials 1 and 2 come from cursor 1, serials 3 and 4 from cursor 2.
    putChecks(2, 1);
    putChecks(1, 2);
    putChecks(1, 2);
    ASSERT_EQ(reader_->lastCursor, -1);
    // A peek reports and remembers a cursor change just as a get does.
    EXPECT_EQ(getPackets(loopArray, reader_, 2, scratch_, ReadMode::peek), 2u);
    EXPECT_EQ(csrChanges(), std::vector<uint32_t>{1}) << "the first packet always";
    EXPECT_EQ(reader_->lastCursor, 1);
    EXPECT_EQ(getPackets(loopArray, reader_, 10, scratch_, ReadMode::get), 4u);
    // The get copies 1 and 2 again, but their cursor is the one remembered from the peek, so only
    // serial 3 is reported.
    EXPECT_EQ(csrChanges(), std::vector<uint32_t>{3});
    EXPECT_EQ(reader_->lastCursor, 2);
    putChecks(1, 1);
    // Reading by serial follows the same rule: cursor 1 returns after cursor 2, so serial 5 is
    // reported.
    EXPECT_EQ(getPacket(loopArray, reader_, 5, scratch_), 1);
    EXPECT_EQ(csrChanges(), std::vector<uint32_t>{5});
    EXPECT_EQ(reader_->lastCursor, 1);
}

// The reading record may be closed or reused while packets are copied; the
// cursor goes only to a record that still holds the handle read at the start.
TEST_F(Ring, CursorIsNotWrittenThroughARecordThatNoLongerHoldsTheHandle) {
    // A copy with a handle of its own plays a record that changed hands. The packet is still
    // copied for it, but neither the copy nor the real record may receive the cursor.
    ContextRecord closed = *reader_;
    closed.handle = 999;  // no record holds it
    putChecks(1, 4);
    EXPECT_EQ(getPackets(loopArray, &closed, 1, scratch_, ReadMode::peek), 1u);
    EXPECT_EQ(closed.lastCursor, -1);
    EXPECT_EQ(reader_->lastCursor, -1);
    // The same packet read through the real record does store the cursor, so the earlier -1 was no
    // accident of the packet.
    EXPECT_EQ(getPackets(loopArray, reader_, 1, scratch_, ReadMode::peek), 1u);
    EXPECT_EQ(reader_->lastCursor, 4);
}

TEST_F(Ring, NoContextCopiesNothingButStillCounts) {
    // Taking serial 4 here leaves it in scratch_[0], which the last check relies on.
    queueSerials(5, 9);
    int32_t copied = -7;
    ReadingContext* none = nullptr;
    EXPECT_EQ(getPacket(loopArray, none, 6, scratch_), 0);
    EXPECT_EQ(getPackets(loopArray, none, 10, scratch_, ReadMode::get), 0u);
    // Counting needs no context, since it depends only on the counters; copying needs one for its
    // layout.
    EXPECT_EQ(getPackets(loopArray, none, 10, nullptr, ReadMode::get), 5u);
    EXPECT_EQ(getPacketRange(loopArray, none, 5, 9, scratch_, 10, &copied, ReadMode::get), 0u);
    EXPECT_EQ(getPacketRange(loopArray, none, 5, 9, nullptr, 10, &copied, ReadMode::get), 5u);
    EXPECT_EQ(copied, -7);
    // Get mode removed nothing either: packets that cannot be delivered stay queued.
    EXPECT_EQ(counters(), std::make_pair(4u, 10u));
    EXPECT_EQ(scratch_[0].pkSerialNumber, 4u) << "the buffer keeps what the set-up copied";
}

TEST_F(Ring, PutIsTimed) {
    performanceCounter.attach(true);
    putChecks(3);
    bool found = false;
    // The record is looked up by its name, and it must show exactly the three puts made since the
    // counter was attached.
    for (const PerformanceRecord& r : performanceCounter.snapshot())
        if (std::string(r.name) == "putPacket()") found = r.times == 3;
    // Timing is switched off before the result is checked, so later tests in this process run
    // without it.
    performanceCounter.on = false;
    performanceCounter.detach();
    EXPECT_TRUE(found);
}

namespace {

// Reads from the ring with every read function while another process puts,
// and checks every copy, until `wanted` packets were checked or one was bad;
// then stops the writer. Returns the number of packets checked.
uint64_t readWhilePutting(ChildProcess& writer, TestRegion& stop, ContextRecord* reader, bool clearing,
                          bool exactSerials, uint64_t wanted) {
    // Static because a full ring of packets is large for the stack. Calls share it, so two must
    // not run at once.
    static FullPacket buffer[ringSlotCount];
    uint64_t checked = 0;
    uint32_t lastRemovedSequence = 0;  // the writer's sequence only grows
    // firstSerial is 0 when the caller cannot know where the copy starts, because the writer may
    // have dropped packets meanwhile. `removed` says that the packets were taken rather than
    // peeked.
    auto verify = [&](const FullPacket* packets, uint32_t n, uint32_t firstSerial, bool removed) {
        for (uint32_t i = 0; i < n; ++i) {
            const FullPacket& p = packets[i];
            std::string fault = ringCheckFault(p);
            if (fault.empty() && firstSerial != 0 && p.pkSerialNumber != firstSerial + i) fault = "misplaced";
            if (fault.empty() && i > 0 && p.pkSerialNumber != packets[i - 1].pkSerialNumber + 1) fault = "not consecutive";
            // x holds the serial the writer expected. A clear between its look at the counter and
            // its put makes the two differ, so this is checked only when nobody clears.
            if (fault.empty() && exactSerials && static_cast<uint32_t>(p.pkX) != p.pkSerialNumber) fault = "stale";
            if (fault.empty() && removed) {
                // Taken packets must come in the order they were written. The sequence in y shows
                // this even across a clear, after which serials start again. Peeked packets are
                // left out, since they may be seen again.
                if (static_cast<uint32_t>(p.pkY) <= lastRemovedSequence) fault = "older than one already taken";
                lastRemovedSequence = static_cast<uint32_t>(p.pkY);
            }
            if (!fault.empty()) {
                ADD_FAILURE() << fault << " packet at serial " << p.pkSerialNumber << " (x " << p.pkX << ", y " << p.pkY << ")";
                return false;
            }
            // Peeked packets count as well, so one packet can be counted several times.
            ++checked;
        }
        return true;
    };
    // After a minute the writer is told to stop even if too few packets were checked; the caller's
    // check of the total then fails instead of the test hanging.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    bool more = true;
    for (uint32_t round = 0; more; ++round) {
        if (checked >= wanted || GetTickCount64() > deadline) stop->words[0] = 1;
        // One last round after the writer ended drains the queue.
        more = WaitForSingleObject(writer.handle(), 0) == WAIT_TIMEOUT;
        uint32_t r = 0, w = 0;
        // Only a snapshot: the writer may move both counters before the read below, so a read that
        // finds nothing is no fault.
        loopArray.counters(r, w);
        uint32_t n = 0;
        int32_t copied = 0;
        bool ok = true;
        switch (round % 6) {
        case 0:
            n = getPackets(loopArray, reader, 20, buffer, ReadMode::get);
            ok = verify(buffer, n, 0, true);
            break;
        case 1:
            n = getPackets(loopArray, reader, ringSlotCount, buffer, ReadMode::peek);
            ok = verify(buffer, n, 0, false);
            break;
        case 2:
            // The queue holds r + 1 to w - 1, so r + 3 is in it only if w - r is at least 4. The
            // packet may have been dropped since, and then the result is not 1 and the round is
            // skipped.
            if (w - r > 3 && getPacket(loopArray, reader, r + 3, buffer) == 1) ok = verify(buffer, 1, r + 3, true);
            break;
        case 3:
            // A nonzero result is not enough: a range that misses the queue returns the queue's
            // length and copies nothing. The count, still 0 from above in that case, decides.
            if (getPacketRange(loopArray, reader, r + 2, r + 40, buffer, 30, &copied, ReadMode::peek) && copied > 0)
                ok = verify(buffer, copied, 0, false);
            break;
        case 4:
            copied = 0;
            if (getPacketRange(loopArray, reader, r + 1, r + 25, buffer, 25, &copied, ReadMode::get) && copied > 0)
                ok = verify(buffer, copied, 0, true);
            break;
        case 5:
            // A clear in every tenth of these rounds (5, 65, 125 and so on) leaves the queue time
            // to fill in between.
            if (clearing && round % 60 == 5) loopArray.clear();
            break;
        }
        if (!ok) {
            // The caller goes on to wait for the writer's end, so it must be told to stop on a bad
            // packet too.
            stop->words[0] = 1;
            break;
        }
        // Gives up the processor now and then so that the writer can run even on a busy machine.
        if (round % 64 == 0) SwitchToThread();
    }
    return checked;
}

} // namespace

TEST_F(Ring, AReaderNeverSeesATornPacketWhileAnotherProcessPuts) {
    TestRegion stop;
    ASSERT_TRUE(stop.mapped());
    // Reset before the helper starts, since the writer takes a nonzero word as the order to stop.
    stop->words[0] = 0;
    auto writer = startHelper({L"ring-stress"});
    // Reading begins only when the writer is at work, so the two really overlap.
    ASSERT_FALSE(writer->waitFor("putting").empty());
    uint64_t checked = readWhilePutting(*writer, stop, reader_, false, true, 200000);
    std::string done = writer->waitFor("done", 60000);
    EXPECT_EQ(writer->wait(), 0u);
    // `differed` starts at 1, so a reply that cannot be parsed also fails the check for 0.
    unsigned long count = 0, differed = 1;
    EXPECT_EQ(std::sscanf(done.c_str(), "done %lu %lu", &count, &differed), 2) << done;
    EXPECT_EQ(differed, 0u) << "one writer and no clear: every serial as expected";
    EXPECT_GE(checked, 200000u);
    std::printf("%lu put, %llu checked\n", count, static_cast<unsigned long long>(checked));
}

TEST_F(Ring, ClearsWhileAnotherProcessPutsNeverPublishAStalePacket) {
    TestRegion stop;
    ASSERT_TRUE(stop.mapped());
    stop->words[0] = 0;
    auto writer = startHelper({L"ring-stress"});
    ASSERT_FALSE(writer->waitFor("putting").empty());
    // Clears from this side change the serials under the writer, so exact serials are not demanded
    // here. What remains checked is that each packet is whole, that a copy is consecutive, and
    // that nothing older than a taken packet returns.
    uint64_t checked = readWhilePutting(*writer, stop, reader_, true, false, 200000);
    std::string done = writer->waitFor("done", 60000);
    // The writer's own figures are only printed: a serial may rightly differ from the expected one
    // when a clear comes in between.
    EXPECT_FALSE(done.empty());
    EXPECT_EQ(writer->wait(), 0u);
    EXPECT_GE(checked, 200000u);
    std::printf("%s, %llu checked\n", done.c_str(), static_cast<unsigned long long>(checked));
}
