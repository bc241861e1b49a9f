#include "contexts/ContextApi.h"
#include "contexts/CtxManager.h"
#include "contexts/OwnContexts.h"
#include "delivery/PacketConversion.h"
#include "delivery/PacketFunctions.h"
#include "delivery/PacketReader.h"
#include "frame/ActivityTick.h"
#include "frame/UniqueHandle.h"
#include "shared/CrossProcessLock.h"
#include "shared/LoopArray.h"
#include "shared/WriterFlag.h"
#include "support/EnvironmentNotReady.h"
#include "support/Helper.h"
#include "support/RingCheck.h"
#include "support/TestOwners.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace WT;

namespace {

// All 14 layout bits, so a copied packet has every field and lies in the buffer as a FullPacket,
// which is why packets_[i] can be read directly.
constexpr uint32_t allFields = 0x3FFF;
// Fills the buffer before a read; a word that still holds it counts as not written.
constexpr uint32_t untouched = 0xEEEEEEEEu;

// The time in milliseconds that fakeTick reports once a test has installed it. It stands still
// until the test adds to it.
uint64_t fakeNow = 0;
uint64_t fakeTick() { return fakeNow; }

// Handles are 32-bit numbers in the table; the step through uintptr_t zero-extends them to pointer
// width.
HCTX hctx(uint32_t handle) { return reinterpret_cast<HCTX>(static_cast<uintptr_t>(handle)); }

// Both contexts belong to one window of this process, but only top_, with overlapOrder 0, gets
// packets. The packets come from writer_, so every read crosses a process boundary.
class PacketFunctions : public testing::Test {
protected:
    void SetUp() override {
        window_ = windowOrNotReady(
            CreateWindowExW(0, L"STATIC", L"packet reader", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr));
        top_ = addRecord(0, 0);
        lower_ = addRecord(1, 1);
        writer_ = startHelper({L"ring-writer"});
        // No command may go out before the helper has reported itself. A fatal failure in SetUp
        // also keeps the test body from running.
        ASSERT_FALSE(writer_->waitFor("writer").empty());
        clearBuffer();
    }
    // Takes fakeTick out again, so that its standing clock does not reach a later test.
    void TearDown() override { setActivityTickSource(nullptr); }

    // A record of the shared table in this process's window, white-box, and
    // this process's own copy of it, as an open leaves them.
    uint32_t addRecord(int index, uint32_t overlapOrder, uint32_t pktData = allFields) {
        ContextRecord& r = ctxManager.region()->table[index];
        r.handle = ctxManager.nextHandle();
        r.ownerProcessId = GetCurrentProcessId();
        r.ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(window_));
        r.overlapOrder = overlapOrder;
        r.lastCursor = -1;
        r.logContext.lcPktData = pktData;
        // packetSize is a field of its own and has to agree with lcPktData; whoever changes one
        // must set the other.
        r.packetSize = packetSizeOf(pktData);
        r.logContext.lcMsgBase = WT_DEFBASE;
        ownContexts.opened(r.handle, window_, r.logContext, ContextMarker(window_, WT_DEFBASE));
        return r.handle;
    }

    // The writer process puts n packets; returns the first and last serial.
    std::pair<uint32_t, uint32_t> put(uint32_t n) {
        writer_->writeLine("put " + std::to_string(n));
        unsigned first = 0, last = 0;
        // An answer that does not parse leaves both at 0, which cannot pass for serials, since
        // these start at 1.
        std::sscanf(writer_->waitFor("put").c_str(), "put %u %u", &first, &last);
        return {first, last};
    }

    // Packets 5..9 queued, nothing else.
    void queueFiveToNine() {
        // Clearing restarts the serials, so nine puts are 1 to 9. Reading serial 4 drops 1 to 4
        // and leaves the counters at 4 and 10; it also writes packet 4 into the buffer, which is
        // therefore filled again. An ASSERT that fails here ends this helper only, and the calling
        // test goes on.
        writer_->writeLine("clear");
        ASSERT_FALSE(writer_->waitFor("cleared").empty());
        ASSERT_EQ(put(9), std::make_pair(1u, 9u));
        ASSERT_EQ(WTPacket(hctx(top_), 4, packets_), TRUE);
        clearBuffer();
    }

    void clearBuffer() { std::fill(std::begin(words_), std::end(words_), untouched); }

    // The first number is the serial last removed, the second the serial to be written next, so
    // second - first - 1 packets are queued: (4, 10) means the five packets 5 to 9.
    std::pair<uint32_t, uint32_t> counters() {
        uint32_t r = 0, w = 0;
        loopArray.counters(r, w);
        return {r, w};
    }

    // With n = 0 the list is empty and equals an empty range().
    std::vector<uint32_t> serialsCopied(size_t n) const {
        std::vector<uint32_t> serials;
        for (size_t i = 0; i < n; ++i) serials.push_back(packets_[i].pkSerialNumber);
        return serials;
    }

    // Packets beyond the first n are as the buffer was.
    bool restUntouched(size_t n) const {
        // Counts in words, from the end of packet n to the end of the buffer; n = 0 checks all of
        // it.
        for (size_t i = n * (sizeof(FullPacket) / 4); i < sizeof words_ / 4; ++i)
            if (words_[i] != untouched) return false;
        return true;
    }

    // Takes the messages off the window's queue, so each call returns only those posted since the
    // call before. Messages with other numbers stay where they are.
    std::vector<LPARAM> infoChanges() {
        std::vector<LPARAM> seen;
        MSG msg;
        const UINT message = WT_DEFBASE + WT_INFOCHANGE_OFFSET;
        while (PeekMessageW(&msg, window_, message, message, PM_REMOVE)) {
            EXPECT_EQ(msg.wParam, 0u);
            seen.push_back(msg.lParam);
        }
        return seen;
    }

    HWND window_ = nullptr;
    uint32_t top_ = 0, lower_ = 0;
    std::unique_ptr<ChildProcess> writer_;
    // One storage with two views: the calls deliver into packets_, while filling and checking go
    // over words_. It has room for two packets more than the ring has slots, so that a read which
    // copies too many shows up inside the buffer.
    union {
        FullPacket packets_[ringSlotCount + 2];
        uint32_t words_[(ringSlotCount + 2) * sizeof(FullPacket) / 4];
    };
};

// Empty when last is below first, as in range(5, 4). last must be less than 0xFFFFFFFF, since s <=
// last would otherwise hold forever.
std::vector<uint32_t> range(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for (uint32_t s = first; s <= last; ++s) v.push_back(s);
    return v;
}

} // namespace

// A peek leaves the counters alone, WTPacket removes its packet and all older ones, and
// WTPacketsGet removes what it copies. Taking serial 3 moves the read counter to 3, so serial 2 is
// refused and the next get brings only 4 and 5. Reading the ring empty does not restart the
// serials: the writer goes on with 6.
TEST_F(PacketFunctions, AnotherProcessesPacketsAreReadTakenAndPeeked) {
    EXPECT_EQ(put(5), std::make_pair(1u, 5u));
    EXPECT_EQ(WTPacketsPeek(hctx(top_), 0, nullptr), 5) << "a null buffer counts";
    EXPECT_EQ(WTPacketsPeek(hctx(top_), 10, packets_), 5);
    EXPECT_EQ(serialsCopied(5), range(1, 5));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ringCheckFault(packets_[i]), "") << i;
    EXPECT_TRUE(restUntouched(5));
    EXPECT_EQ(counters(), std::make_pair(0u, 6u)) << "peeking keeps them";

    clearBuffer();
    EXPECT_EQ(WTPacket(hctx(top_), 3, packets_), TRUE);
    EXPECT_EQ(packets_[0].pkSerialNumber, 3u);
    EXPECT_TRUE(restUntouched(1));
    EXPECT_EQ(WTPacket(hctx(top_), 2, packets_), FALSE) << "older than the oldest queued";
    EXPECT_EQ(counters(), std::make_pair(3u, 6u));

    clearBuffer();
    EXPECT_EQ(WTPacketsGet(hctx(top_), 10, packets_), 2);
    EXPECT_EQ(serialsCopied(2), range(4, 5));
    EXPECT_TRUE(restUntouched(2));
    EXPECT_EQ(WTPacketsGet(hctx(top_), 10, packets_), 0) << "empty";

    EXPECT_EQ(put(3), std::make_pair(6u, 8u));
    EXPECT_EQ(WTPacketsGet(hctx(top_), 2, packets_), 2);
    EXPECT_EQ(serialsCopied(2), range(6, 7));
}

// Both calls answer 0 or FALSE even though they have emptied the ring, so only the counters prove
// it; (0, 1) is the state of a new ring. In the second round serial 1 of the first is still
// queued, the four puts become 2 to 5, and all five go.
TEST_F(PacketFunctions, ANullBufferEmptiesTheRingForEverybody) {
    for (const char* which : {"WTPacketsGet", "WTPacket"}) {
        SCOPED_TRACE(which);
        put(4);
        if (std::string(which) == "WTPacketsGet")
            EXPECT_EQ(WTPacketsGet(hctx(top_), 10, nullptr), 0);
        else
            EXPECT_EQ(WTPacket(hctx(top_), 2, nullptr), FALSE);
        EXPECT_EQ(counters(), std::make_pair(0u, 1u));
        EXPECT_EQ(put(1), std::make_pair(1u, 1u)) << "serials start again";
    }
}

// The return value counts the queued packets within the range, n those copied. Range 3 to 7 on a
// queue of 5 to 9 leaves 5 to 7, three packets. Range 8 to 20 leaves 8 and 9, but with room for
// one the call returns 2 and sets n to 1.
TEST_F(PacketFunctions, RangesAreClippedToTheQueue) {
    queueFiveToNine();
    int n = -7;
    EXPECT_EQ(WTDataGet(hctx(top_), 3, 7, 10, packets_, &n), 3);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(serialsCopied(3), range(5, 7));
    EXPECT_TRUE(restUntouched(3));
    EXPECT_EQ(counters(), std::make_pair(7u, 10u));

    queueFiveToNine();
    n = -7;
    EXPECT_EQ(WTDataPeek(hctx(top_), 8, 20, 1, packets_, &n), 2);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(serialsCopied(1), range(8, 8));
    EXPECT_TRUE(restUntouched(1));
    EXPECT_EQ(counters(), std::make_pair(4u, 10u));

    // A later start takes the copied packets and the older ones, not newer ones.
    n = -7;
    EXPECT_EQ(WTDataGet(hctx(top_), 7, 8, 10, packets_, &n), 2);
    EXPECT_EQ(serialsCopied(2), range(7, 8));
    EXPECT_EQ(counters(), std::make_pair(8u, 10u));
}

// The oldest serial is the read counter + 1, the newest the write counter - 1. In an empty ring
// the oldest is therefore one above the newest: 1 and 0 at the start, 10 and 9 after serial 9 has
// been taken.
TEST_F(PacketFunctions, QueueEndsAreReported) {
    UINT oldest = 0, newest = 0;
    EXPECT_EQ(WTQueuePacketsEx(hctx(top_), &oldest, &newest), TRUE);
    EXPECT_EQ(std::make_pair(oldest, newest), std::make_pair(1u, 0u)) << "new ring";
    queueFiveToNine();
    EXPECT_EQ(WTQueuePacketsEx(hctx(top_), &oldest, &newest), TRUE);
    EXPECT_EQ(std::make_pair(oldest, newest), std::make_pair(5u, 9u));
    EXPECT_EQ(WTPacket(hctx(top_), 9, packets_), TRUE);
    EXPECT_EQ(WTQueuePacketsEx(hctx(top_), &oldest, &newest), TRUE);
    EXPECT_EQ(std::make_pair(oldest, newest), std::make_pair(10u, 9u));
}

TEST_F(PacketFunctions, OnlyTheContextOnTopReads) {
    queueFiveToNine();
    UINT oldest = 1234, newest = 1234;
    int n = -7;
    const HCTX lower = hctx(lower_);
    EXPECT_EQ(WTPacketsGet(lower, 10, packets_), 0);
    EXPECT_EQ(WTPacketsGet(lower, 10, nullptr), 0);
    EXPECT_EQ(WTPacket(lower, 6, packets_), FALSE);
    EXPECT_EQ(WTPacket(lower, 6, nullptr), FALSE);
    EXPECT_EQ(WTPacketsPeek(lower, 10, packets_), 0);
    EXPECT_EQ(WTPacketsPeek(lower, 10, nullptr), 0);
    EXPECT_EQ(WTDataGet(lower, 5, 9, 10, packets_, &n), 0);
    EXPECT_EQ(WTDataPeek(lower, 5, 9, 10, packets_, &n), 0);
    EXPECT_EQ(WTQueuePacketsEx(lower, &oldest, &newest), FALSE);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(oldest, 1234u);
    EXPECT_EQ(newest, 1234u);
    EXPECT_TRUE(restUntouched(0));
    EXPECT_EQ(counters(), std::make_pair(4u, 10u)) << "nothing removed or cleared";

    // The queue size is what this process set, on top or not, even beyond
    // what the ring holds; of a context this process never set, the
    // record's, never more than the ring holds.
    EXPECT_EQ(WTQueueSizeSet(lower, 300), TRUE);
    EXPECT_EQ(WTQueueSizeGet(lower), 300);
    EXPECT_EQ(WTQueueSizeSet(lower, 1000), TRUE);
    EXPECT_EQ(WTQueueSizeGet(lower), 1000);
    EXPECT_EQ(ctxManager.region()->table[1].queueSize, 1000) << "kept in the record for other processes too";
    EXPECT_EQ(WTQueueSizeGet(hctx(top_)), 0);
    ContextRecord& foreign = ctxManager.region()->table[2];
    const ContextRecord free = foreign;
    for (const auto& [stored, answered] : {std::pair{1000, 448}, std::pair{-5, 0}, std::pair{64, 64}}) {
        foreign = free;
        foreign.handle = ctxManager.nextHandle();
        foreign.logContext.lcMsgBase = WT_DEFBASE;
        // As sound as this process's own, but never opened or set here.
        foreign.ownerProcessId = GetCurrentProcessId();
        foreign.ownerWindow = static_cast<int32_t>(reinterpret_cast<intptr_t>(window_));
        foreign.overlapOrder = 2;
        foreign.queueSize = stored;
        EXPECT_EQ(WTQueueSizeGet(hctx(foreign.handle)), answered) << "another process stored " << stored;
    }
    foreign = free;
    put(500);
    EXPECT_EQ(WTPacketsPeek(hctx(top_), 0, nullptr), 448) << "the ring keeps its capacity";
}

TEST_F(PacketFunctions, IdleRulePostsInfoChangeOnceAfterFiveMinutes) {
    setActivityTickSource(fakeTick);
    // 0 means no activity so far. Without that exception the first read would see a gap of
    // 10,000,000 ms and post the message.
    lastActivityTick = 0;
    fakeNow = 10000000;
    // Takes out the packet it has just had put, so the queue is empty after each use and the bare
    // WTPacketsGet further down finds nothing to copy.
    auto readOne = [&] {
        put(1);
        return WTPacketsGet(hctx(top_), 1, packets_);
    };
    EXPECT_EQ(readOne(), 1);
    EXPECT_TRUE(infoChanges().empty()) << "no activity before";
    EXPECT_EQ(lastActivityTick, fakeNow);

    fakeNow += idleInfoChangeMs - 1;
    EXPECT_EQ(readOne(), 1);
    EXPECT_TRUE(infoChanges().empty()) << "4:59.999";

    // The gap is now 50 ms over the limit, but nothing is queued. As the tick keeps its old value,
    // the next read that does copy still sees the whole gap and posts.
    fakeNow += idleInfoChangeMs + 50;
    EXPECT_EQ(WTPacketsGet(hctx(top_), 1, packets_), 0);
    EXPECT_TRUE(infoChanges().empty()) << "a call that copies nothing neither posts nor renews";
    EXPECT_EQ(lastActivityTick, fakeNow - idleInfoChangeMs - 50);

    EXPECT_EQ(readOne(), 1);
    EXPECT_EQ(infoChanges(), std::vector<LPARAM>{0x10004});
    EXPECT_EQ(lastActivityTick, fakeNow);
    EXPECT_EQ(readOne(), 1);
    EXPECT_TRUE(infoChanges().empty()) << "right after";

    // The limit is inclusive: one millisecond less posted nothing above.
    fakeNow += idleInfoChangeMs;
    EXPECT_EQ(readOne(), 1);
    EXPECT_EQ(infoChanges(), std::vector<LPARAM>{0x10004}) << "exactly five minutes";

    // Peeks and single packets are no activity.
    fakeNow += idleInfoChangeMs;
    // The peek also supplies the serial for WTPacket. The gap is long enough for a message, so its
    // absence comes from the kind of call.
    put(2);
    EXPECT_EQ(WTPacketsPeek(hctx(top_), 1, packets_), 1);
    EXPECT_EQ(WTPacket(hctx(top_), packets_[0].pkSerialNumber, packets_), TRUE);
    EXPECT_TRUE(infoChanges().empty());
}

// On the system's clock the rule does nothing while the tick count stands
// still, unless the activity tick changed meanwhile (a context opened, or
// here set back by five minutes): that read must still bring the message.
TEST_F(PacketFunctions, IdleRuleOnTheSystemClockCountsAnActivityTickChangedWithinOneTick) {
    bool withinOneTick = false;
    // The case needs a tick count that stands still from the glance to the last read, which a test
    // cannot force. It therefore tries up to 20 times and stops at the first attempt that fits;
    // the message and the tick are checked in every attempt.
    for (int attempt = 0; attempt < 20 && !withinOneTick; ++attempt) {
        put(3);
        // With 0 the first read posts nothing and only sets the tick. The second finds it set back
        // by five minutes and posts, the third finds it renewed and stays silent, so each attempt
        // brings exactly one message.
        lastActivityTick = 0;
        const uint64_t ticks = sharedTickGlance();
        ASSERT_EQ(WTPacketsGet(hctx(top_), 1, packets_), 1);
        lastActivityTick -= idleInfoChangeMs;
        ASSERT_EQ(WTPacketsGet(hctx(top_), 1, packets_), 1);
        const uint64_t renewed = lastActivityTick;
        ASSERT_EQ(WTPacketsGet(hctx(top_), 1, packets_), 1);
        withinOneTick = sharedTickGlance() == ticks;
        EXPECT_EQ(infoChanges(), std::vector<LPARAM>{0x10004}) << "attempt " << attempt;
        EXPECT_GE(lastActivityTick, renewed) << "attempt " << attempt;
    }
    EXPECT_TRUE(withinOneTick) << "the tick count moved during every attempt, so the rule's look was never tried";
}

TEST_F(PacketFunctions, BadInputGivesTheDocumentedAnswers) {
    const HCTX top = hctx(top_), none = hctx(0), unknown = hctx(12345);
    int n = -7;
    UINT oldest = 1234, newest = 1234;
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
        uint32_t readCounterAfter, writeCounterAfter;
        size_t copied;   // packets written into the buffer
        int countAfter;  // what lpNPkts holds afterwards (-7: not written)
    } cases[] = {
        {"get, zero count", [&] { return WTPacketsGet(top, 0, packets_); }, 0, 4, 10, 0, -7},
        {"get, negative count copies nothing", [&] { return WTPacketsGet(top, -1, packets_); }, 0, 4, 10, 0, -7},
        {"get, huge count", [&] { return WTPacketsGet(top, INT_MAX, packets_); }, 5, 9, 10, 5, -7},
        {"peek, zero count", [&] { return WTPacketsPeek(top, 0, packets_); }, 0, 4, 10, 0, -7},
        {"peek, negative count copies nothing", [&] { return WTPacketsPeek(top, -1, packets_); }, 0, 4, 10, 0, -7},
        {"packet, serial 0", [&] { return WTPacket(top, 0, packets_); }, 0, 4, 10, 0, -7},
        {"packet, largest serial", [&] { return WTPacket(top, 0xFFFFFFFFu, packets_); }, 0, 4, 10, 0, -7},
        {"data get, reversed range", [&] { return WTDataGet(top, 9, 5, 10, packets_, &n); }, 5, 4, 10, 0, -7},
        {"data get, zero count", [&] { return WTDataGet(top, 5, 9, 0, packets_, &n); }, 5, 4, 10, 0, 0},
        {"data get, negative count", [&] { return WTDataGet(top, 5, 9, -3, packets_, &n); }, 5, 4, 10, 0, 0},
        {"data get, null buffer", [&] { return WTDataGet(top, 5, 9, 10, nullptr, &n); }, 5, 4, 10, 0, -7},
        {"data get, no place for the count", [&] { return WTDataGet(top, 5, 9, 10, packets_, nullptr); }, 5, 9, 10, 5, -7},
        {"data peek, widest range and count", [&] { return WTDataPeek(top, 0, 0xFFFFFFFFu, INT_MAX, packets_, &n); }, 5, 4, 10, 5, 5},
        {"data peek, range past the queue", [&] { return WTDataPeek(top, 10, 0xFFFFFFFFu, 10, packets_, &n); }, 5, 4, 10, 0, -7},
        {"queue ends, no places", [&] { return WTQueuePacketsEx(top, nullptr, nullptr); }, 1, 4, 10, 0, -7},
        {"handle 0: get", [&] { return WTPacketsGet(none, 10, packets_); }, 0, 4, 10, 0, -7},
        {"handle 0: get, null buffer clears", [&] { return WTPacketsGet(none, 10, nullptr); }, 0, 0, 1, 0, -7},
        {"handle 0: packet", [&] { return WTPacket(none, 6, packets_); }, 0, 4, 10, 0, -7},
        {"handle 0: packet, null buffer clears", [&] { return WTPacket(none, 6, nullptr); }, 0, 0, 1, 0, -7},
        {"handle 0: peek", [&] { return WTPacketsPeek(none, 10, packets_); }, 0, 4, 10, 0, -7},
        {"handle 0: peek, null buffer counts", [&] { return WTPacketsPeek(none, 10, nullptr); }, 5, 4, 10, 0, -7},
        {"handle 0: data get", [&] { return WTDataGet(none, 5, 9, 10, packets_, &n); }, 0, 4, 10, 0, -7},
        {"handle 0: data get, null buffer counts", [&] { return WTDataGet(none, 5, 9, 10, nullptr, &n); }, 5, 4, 10, 0, -7},
        {"handle 0: data peek", [&] { return WTDataPeek(none, 5, 9, 10, packets_, &n); }, 0, 4, 10, 0, -7},
        {"handle 0: queue ends", [&] { return WTQueuePacketsEx(none, &oldest, &newest); }, 0, 4, 10, 0, -7},
        {"handle 0: queue size", [&] { return WTQueueSizeGet(none); }, 0, 4, 10, 0, -7},
        {"handle 0: set queue size", [&] { return WTQueueSizeSet(none, 5); }, 0, 4, 10, 0, -7},
        {"unknown: get, null buffer", [&] { return WTPacketsGet(unknown, 10, nullptr); }, 0, 4, 10, 0, -7},
        {"unknown: get", [&] { return WTPacketsGet(unknown, 10, packets_); }, 0, 4, 10, 0, -7},
        {"unknown: packet, null buffer", [&] { return WTPacket(unknown, 6, nullptr); }, 0, 4, 10, 0, -7},
        {"unknown: peek, null buffer", [&] { return WTPacketsPeek(unknown, 10, nullptr); }, 0, 4, 10, 0, -7},
        {"unknown: data get", [&] { return WTDataGet(unknown, 5, 9, 10, packets_, &n); }, 0, 4, 10, 0, -7},
        {"unknown: data peek, null buffer", [&] { return WTDataPeek(unknown, 5, 9, 10, nullptr, &n); }, 0, 4, 10, 0, -7},
        {"unknown: queue ends", [&] { return WTQueuePacketsEx(unknown, &oldest, &newest); }, 0, 4, 10, 0, -7},
        {"unknown: queue size", [&] { return WTQueueSizeGet(unknown); }, 0, 4, 10, 0, -7},
        {"unknown: set queue size", [&] { return WTQueueSizeSet(unknown, 5); }, 0, 4, 10, 0, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        queueFiveToNine();
        n = -7;
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(counters(), std::make_pair(c.readCounterAfter, c.writeCounterAfter));
        EXPECT_EQ(serialsCopied(c.copied), range(5, 4 + static_cast<uint32_t>(c.copied)));
        EXPECT_TRUE(restUntouched(c.copied));
        EXPECT_EQ(n, c.countAfter);
    }
    EXPECT_EQ(oldest, 1234u);
    EXPECT_EQ(newest, 1234u);
    for (const ContextRecord& r : ctxManager.region()->table) EXPECT_EQ(r.queueSize, 0) << r.handle;

    // Handed back as this process gave it.
    EXPECT_EQ(WTQueueSizeSet(top, INT_MIN), TRUE);
    EXPECT_EQ(WTQueueSizeGet(top), INT_MIN);
    EXPECT_EQ(WTQueueSizeSet(top, -1), TRUE);
    EXPECT_EQ(WTQueueSizeGet(top), -1);
}

// Counters that no puts and reads can leave, as another process may write
// them: every call answers as for an empty queue, which it then is, and the
// next put starts the serials again.
TEST_F(PacketFunctions, ForgedCountersAreAnEmptiedRing) {
    const HCTX top = hctx(top_);
    // Writes both counters under the ring lock, so that nobody who takes the lock sees one new and
    // one old. The write counter comes first here, the reverse of what counters() returns.
    auto forge = [](uint32_t writeCounter, uint32_t readCounter) {
        LockGuard lock(loopArray.ringLock());
        loopArray.region()->writeCounter = writeCounter;
        loopArray.region()->readCounter = readCounter;
    };
    // In sound counters write minus read lies between 1, an empty ring, and 449, a full one with
    // 448 packets. These pairs break that: 5 and 10 run backwards, equal ones differ by 0, 450 and
    // 0 by one too many, and the last pair by 15 + 449 = 464.
    const std::pair<uint32_t, uint32_t> forged[] = {
        {0x7FFFFF00u, 0}, {0xFFFFFFFFu, 0}, {5, 10}, {0, 0}, {7, 7}, {450, 0}, {0xFFFFFFFFu, 0xFFFFFFF0u - 449},
    };
    int n = -7;
    UINT oldest = 77, newest = 77;
    // The queue ends are turned into a number of packets, newest + 1 - oldest, which is 0 for an
    // empty ring; -1 keeps a refused call apart from that.
    const std::pair<const char*, std::function<int()>> calls[] = {
        {"peek counts", [&] { return WTPacketsPeek(top, 0, nullptr); }},
        {"peek", [&] { return WTPacketsPeek(top, 10, packets_); }},
        {"get", [&] { return WTPacketsGet(top, INT_MAX, packets_); }},
        {"get one", [&] { return WTPacketsGet(top, 1, packets_); }},
        {"peek one", [&] { return WTPacketsPeek(top, 1, packets_); }},
        {"packet", [&] { return WTPacket(top, 3, packets_); }},
        {"data get", [&] { return WTDataGet(top, 0, 0xFFFFFFFFu, 10, packets_, &n); }},
        {"data peek counts", [&] { return WTDataPeek(top, 0, 0xFFFFFFFFu, 10, nullptr, &n); }},
        {"queue ends", [&] { return WTQueuePacketsEx(top, &oldest, &newest) ? static_cast<int>(newest + 1 - oldest) : -1; }},
    };
    for (const auto& [writeCounter, readCounter] : forged) {
        for (const auto& [what, call] : calls) {
            SCOPED_TRACE(std::string(what) + " with counters " + std::to_string(writeCounter) + ", " +
                         std::to_string(readCounter));
            // Forged anew for each call, because the call before has already put the ring back to
            // (0, 1).
            forge(writeCounter, readCounter);
            clearBuffer();
            n = -7;
            EXPECT_EQ(call(), 0);
            EXPECT_TRUE(restUntouched(0));
            EXPECT_EQ(n, -7);
            EXPECT_EQ(counters(), std::make_pair(0u, 1u));
        }
        // The calls above have repaired the ring, so the put needs its own forged counters to show
        // that the writer resets them too.
        forge(writeCounter, readCounter);
        EXPECT_EQ(put(2), std::make_pair(1u, 2u)) << "a put after forged counters";
    }
    // A full queue is sound.
    forge(0x10000000u + 449, 0x10000000u);
    // The counters differ by 449, the largest sound difference, and high serials alone are no
    // reason to empty the ring.
    EXPECT_EQ(WTPacketsPeek(top, 0, nullptr), 448);
    EXPECT_EQ(WTQueuePacketsEx(top, &oldest, &newest), TRUE);
    EXPECT_EQ(std::make_pair(oldest, newest), std::make_pair(0x10000001u, 0x10000000u + 448));
    // Keeps the forged full queue from outliving this test in the shared ring.
    loopArray.clear();
}

// A one-packet read goes the quick way only while nothing needs the general
// one. A waiting writer, or a word left under this process's id, sends it the
// general way with nothing copied or removed, and that way gives the same
// packet; either way the lock is left free.
TEST_F(PacketFunctions, OnePacketReadsGoTheQuickWayOnlyWhenNothingIsInTheWay) {
    const HCTX top = hctx(top_);
    const uint32_t handle = top_;
    // Holds what raise() returned until lower() is given it back, so it has to live outside both
    // lambdas.
    uint64_t raised = 0;
    // before puts the obstacle in place and after takes it away. The lock word needs no such step,
    // since the quick attempt is expected to leave it at 0.
    const struct {
        const char* what;
        std::function<void()> before, after;
        bool quick;
    } states[] = {
        {"nothing in the way", [] {}, [] {}, true},
        {"a writer waits", [&] { raised = WriterFlag::shared().raise(); },
         [&] { WriterFlag::shared().lower(raised); }, false},
        {"the word left under our id", [] { *loopArray.ringLock() = ownLockId(); }, [] {}, false},
    };
    // Pairs each quick function with the exported call that must bring the same packet. From
    // counters (4, 10), get moves the read counter to 5, peek leaves it at 4, and serial 7 moves
    // it to 7, dropping 5 and 6 as well.
    const struct {
        const char* what;
        std::function<int()> quickly, call;
        uint32_t serial, readCounterAfter;
    } reads[] = {
        {"get one", [&] { return getOldestQuickly(loopArray, handle, packets_); },
         [&] { return WTPacketsGet(top, 1, packets_); }, 5, 5},
        {"peek one", [&] { return peekOldestQuickly(loopArray, handle, packets_); },
         [&] { return WTPacketsPeek(top, 1, packets_); }, 5, 4},
        {"packet of a serial", [&] { return getSerialQuickly(loopArray, handle, packets_, 7); },
         [&] { return WTPacket(top, 7, packets_); }, 7, 7},
    };
    // The waiting writer is announced through this flag; unless it is mapped, that state would
    // test nothing.
    ASSERT_TRUE(WriterFlag::shared().mapped());
    for (const auto& state : states) {
        for (const auto& read : reads) {
            SCOPED_TRACE(std::string(read.what) + ", " + state.what);
            // The queue is filled before the obstacle is set up, because filling it uses the ring
            // from both processes.
            queueFiveToNine();
            state.before();
            const int quick = read.quickly();
            // generalWay is an answer of its own, neither 1 nor a count: the quick function has
            // given up and the read is still to be done.
            EXPECT_EQ(quick, state.quick ? 1 : generalWay);
            EXPECT_EQ(*loopArray.ringLock(), 0u);
            if (quick == generalWay) {
                EXPECT_TRUE(restUntouched(0));
                // Runs while the obstacle's after step is still to come, so a raised writer flag
                // is up during this call too. Had the quick attempt removed packet 5, WTPacketsGet
                // would bring 6 and the serial check below would fail.
                EXPECT_EQ(read.call(), 1);
            }
            state.after();
            EXPECT_EQ(packets_[0].pkSerialNumber, read.serial);
            EXPECT_TRUE(restUntouched(1));
            EXPECT_EQ(*loopArray.ringLock(), 0u);
            EXPECT_EQ(counters(), std::make_pair(read.readCounterAfter, 10u));
        }
    }
}

// Clients may bind by name or by ordinal, so both lookups have to end at the same address.
TEST(PacketExports, EachFunctionIsExportedUnderItsNameAndOrdinal) {
    UniqueModule library(LoadLibraryW(besideTestProgram(L"wintab32.dll").c_str()));
    const HMODULE dll = library.get();
    ASSERT_NE(dll, nullptr);
    struct Export {
        const char* name;
        WORD ordinal;
    } exports[] = {{"WTPacketsGet", 23},   {"WTPacket", 24},       {"WTPacketsPeek", 80},
                   {"WTDataGet", 81},      {"WTDataPeek", 82},     {"WTQueueSizeGet", 84},
                   {"WTQueueSizeSet", 85}, {"WTQueuePacketsEx", 200}};
    for (const Export& e : exports) {
        FARPROC byName = GetProcAddress(dll, e.name);
        // Checked first, because two failed lookups would both be null and pass as equal in the
        // next comparison.
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(GetProcAddress(dll, MAKEINTRESOURCEA(e.ordinal)), byName) << e.name;
    }
}

// Real processes: each gets back the size it set for its own context, beyond
// what the ring holds; of another process's context, the size it set as far
// as the ring holds it.
TEST(QueueSize, EachProcessGetsBackWhatItSetAndOthersWhatTheRingHolds) {
    auto other = startHelper({L"app", L"queue sizes"});
    unsigned theirs = 0;
    ASSERT_EQ(std::sscanf(other->waitFor("opened").c_str(), "opened %u", &theirs), 1);
    const UniqueWindow window(testWindow(L"queue sizes here"));
    LOGCONTEXTW lc{};
    lc.lcPktData = 0x3FFF;
    lc.lcMsgBase = WT_DEFBASE;
    const UniqueContext context(WTOpenW(window.get(), &lc, TRUE));
    const HCTX mine = context.get();
    ASSERT_NE(mine, nullptr);
    const std::string ours = std::to_string(reinterpret_cast<uintptr_t>(mine));
    auto ask = [&](const std::string& command, const std::string& answer) {
        other->writeLine(command);
        return other->waitFor(answer);
    };
    const struct {
        int size, seenByOthers;
    } cases[] = {{1000, 448}, {448, 448}, {449, 448}, {300, 300}, {1, 1}, {0x7FFFFFFF, 448}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(WTQueueSizeSet(mine, c.size), TRUE);
        EXPECT_EQ(WTQueueSizeGet(mine), c.size);
        EXPECT_EQ(ask("queue-get " + ours, "queue"), "queue " + std::to_string(c.seenByOthers));
        EXPECT_EQ(ask("queue-set " + std::to_string(c.size), "queue-set"), "queue-set 1");
        EXPECT_EQ(ask("queue-get", "queue"), "queue " + std::to_string(c.size));
        EXPECT_EQ(WTQueueSizeGet(reinterpret_cast<HCTX>(static_cast<uintptr_t>(theirs))), c.seenByOthers);
    }
    // What this process set is its own: another process's set of the record
    // changes nothing here.
    EXPECT_EQ(WTQueueSizeSet(mine, 1000), TRUE);
    ctxManager.changeContext(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mine)),
                             [](ContextRecord& record) { record.queueSize = 5; });
    EXPECT_EQ(WTQueueSizeGet(mine), 1000);
    EXPECT_EQ(ask("queue-get " + ours, "queue"), "queue 5");
    other->writeLine("quit");
}
