// The writer-waiting flag: a reader stands back only for a writer that raised
// it just now, and whatever another process leaves in the region (a flag
// that never clears, a stale one, garbage) holds a reader up only briefly.
#include "shared/WriterFlag.h"
#include "shared/SharedMapping.h"
#include "support/TestRegion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

using namespace WT;

namespace {

constexpr uint32_t otherWriter = 0x7FFF0001;

class WriterFlagInRegion : public testing::Test {
protected:
    void SetUp() override {
        flag_.attach(flagMapping_.open(L"WTTest_WriterFlag", sizeof(WriterFlagRegion)));
        ASSERT_TRUE(flag_.mapped());
        ASSERT_TRUE(region_.mapped());
        setWord(0);
        region_->lock = 0;
    }
    void TearDown() override { setWord(0); }

    void setWord(uint64_t word) {
        auto* view = static_cast<WriterFlagRegion*>(mapping_.view());
        if (!view) view = static_cast<WriterFlagRegion*>(mapping_.open(L"WTTest_WriterFlag", sizeof(WriterFlagRegion)));
        InterlockedExchange64(reinterpret_cast<volatile LONG64*>(&view->waiting), static_cast<LONG64>(word));
    }

    SharedMapping flagMapping_;
    WriterFlag flag_;
    SharedMapping mapping_;  // the same region, as another process writes it
    TestRegion region_;
};

TEST(WriterFlag, OnlyAFreshFlagNamesAWaitingWriter) {
    const uint32_t now = 5000000;
    const struct {
        const char* what;
        uint64_t word;
        bool waits;
    } cases[] = {
        {"no writer", 0, false},
        {"raised just now", WriterFlag::raisedWord(otherWriter, now), true},
        {"raised 0.9 ms ago", WriterFlag::raisedWord(otherWriter, now - 900), true},
        {"left 1 ms ago", WriterFlag::raisedWord(otherWriter, now - 1000), false},
        {"left by a writer that died long ago", WriterFlag::raisedWord(otherWriter, now - 4000000), false},
        {"stamped in the future", WriterFlag::raisedWord(otherWriter, now + 10), false},
        {"an id of 0 with a fresh stamp", WriterFlag::raisedWord(0, now), true},
    };
    for (const auto& c : cases) EXPECT_EQ(WriterFlag::fresh(c.word, now), c.waits) << c.what;
    // Across the wrap of the microsecond stamp.
    EXPECT_TRUE(WriterFlag::fresh(WriterFlag::raisedWord(otherWriter, 0xFFFFFF00u), 0x20u));
}

// While a writer waits for the lock its flag is up, with its id; once it
// holds the lock the flag is down, and it lowers only its own.
TEST_F(WriterFlagInRegion, AWriterRaisesItsFlagWhileItWaitsAndLowersItWhenItHoldsTheLock) {
    std::promise<uint64_t> seenInside;
    std::optional<LockGuard> held;
    held.emplace(region_.lock());
    std::thread writer([&] {
        FlaggedLockGuard lock(region_.lock(), LockRole::writer, flag_);
        seenInside.set_value(flag_.word());
    });
    uint64_t waiting = 0;
    for (int i = 0; i < 5000 && waiting == 0; ++i) {
        Sleep(1);
        waiting = flag_.word();
    }
    EXPECT_EQ(waiting >> 32, ownLockId()) << "no flag while the writer waited";
    held.reset();  // the writer takes the lock
    writer.join();
    EXPECT_EQ(seenInside.get_future().get(), 0u);
    EXPECT_EQ(region_->lock, 0u);

    const uint64_t mine = flag_.raise();
    const uint64_t theirs = WriterFlag::raisedWord(otherWriter, WriterFlag::nowMicros());
    setWord(theirs);
    flag_.lower(mine);
    EXPECT_EQ(flag_.word(), theirs) << "lowered another writer's flag";
}

// A flag that another process keeps raised (or left behind, or filled with
// garbage) delays a reader by a bounded time: it gets the lock.
TEST_F(WriterFlagInRegion, AFlagThatNeverClearsHoldsAReaderUpOnlyBriefly) {
    const struct {
        const char* what;
        bool refreshed;
        uint64_t word;
    } cases[] = {
        {"raised again and again", true, 0},
        {"left by a writer that died", false, WriterFlag::raisedWord(otherWriter, WriterFlag::nowMicros() - 2000)},
        {"garbage", false, ~0ull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> stop{false};
        setWord(c.word);
        std::thread hostile([&] {
            while (c.refreshed && !stop) setWord(WriterFlag::raisedWord(otherWriter, WriterFlag::nowMicros()));
        });
        auto reader = std::async(std::launch::async, [&] {
            FlaggedLockGuard lock(region_.lock(), LockRole::reader, flag_);
            return region_->lock;
        });
        const bool done = reader.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        stop = true;
        hostile.join();
        ASSERT_TRUE(done) << "the reader never got the lock";
        EXPECT_EQ(reader.get(), ownLockId());
        EXPECT_EQ(region_->lock, 0u);
    }
}

} // namespace
