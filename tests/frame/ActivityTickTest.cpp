// The activity clock reads the system's tick count in place: it must say what
// GetTickCount64 says, move with it, and come back after a test replaced it.
#include "frame/ActivityTick.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

uint64_t fixedTick() { return 42; }

TEST(ActivityTick, ReadsWhatGetTickCount64Gives) {
    // Read between two calls, over a wait the tick count must move through.
    for (DWORD wait : {0u, 40u}) {
        const uint64_t before = GetTickCount64();
        Sleep(wait);
        const uint64_t read = WT::sharedTickCount(), now = WT::activityNow();
        const uint64_t after = GetTickCount64();
        EXPECT_GE(read + 1, before) << "wait " << wait;
        EXPECT_LE(read, after + 1) << "wait " << wait;
        EXPECT_GE(now + 1, before) << "wait " << wait;
        EXPECT_LE(now, after + 1) << "wait " << wait;
    }
}

TEST(ActivityTick, TestClockComesAndGoes) {
    WT::setActivityTickSource(fixedTick);
    EXPECT_EQ(WT::activityNow(), 42u);
    WT::setActivityTickSource(nullptr);
    const uint64_t now = WT::activityNow(), called = GetTickCount64();
    EXPECT_LE(now > called ? now - called : called - now, 100u);
}

} // namespace
